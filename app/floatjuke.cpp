/*
 * Calls board_select before floatjuke_main, whose result becomes the exit status.
 */
#include "app/main.h"
#include "sim/board/select_board.h"

int main(int argc, char** argv) {
    board_select();
    return floatjuke_main(argc, argv);
}
