#pragma once
// Chooses the board the program runs on, from FLOAT_BOARD, read once:
//   hw                       the real board (the default on ARM builds)
//   virtual[,key=value,...]  the virtual board (the default elsewhere)
// Anything else prints a message on standard error and exits with status 1,
// before any hardware is touched.

void board_select();
