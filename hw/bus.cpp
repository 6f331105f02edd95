#include "hw/bus.h"

#include <cstdio>
#include <cstdlib>

#include "hw/window.h"

const hw_bus_ops* hw_bus = nullptr;

void hw_install_bus(const hw_bus_ops* ops) { hw_bus = ops; }

uint32_t hw_bus_read(const volatile uint32_t* where) {
    const hw_bus_ops* bus = hw_bus;
    uint32_t phys = 0;
    if (!hw_phys_of(where, &phys)) {
        bus->stray(bus->ctx, where, false, 0);
        return 0;
    }
    return bus->read(bus->ctx, phys);
}

void hw_bus_write(volatile uint32_t* where, uint32_t value) {
    const hw_bus_ops* bus = hw_bus;
    uint32_t phys = 0;
    if (!hw_phys_of(where, &phys)) {
        bus->stray(bus->ctx, where, true, value);
        return;
    }
    bus->write(bus->ctx, phys, value);
}
