#include "app/main.h"
#include "sim/board/select_board.h"

int main(int argc, char** argv) {
    board_select();
    return floatshow_main(argc, argv);
}
