// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The live window: the mixer's whole 1920x1080 output, scaled to the window
// with its aspect kept, drawn from the mixer's registers and the frame the
// reader scans. Keys: q or Esc end the run, space pauses and resumes board
// time, s writes a snapshot, f toggles full screen.

#include <SDL2/SDL.h>

#include <cstdint>
#include <string>

#include "sim/view/board_picture.h"

namespace sim {

// Where the window's pixels last had each part of the output, so that a
// picture that only moves or changes layer 2 is drawn where it was and is.
struct window_scene {
    bool valid = false;
    SDL_Surface* surface = nullptr;
    int width = 0, height = 0;
    SDL_Rect output{};  // the output picture, inside the window
    bool running = false, layer1 = false, layer2 = false;
    SDL_Rect sides[4]{};  // layer 1's outline
    SDL_Rect layer{};     // layer 2's frame
};

struct live_window {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;  // null: drawn into the window's own pixels
    SDL_Texture* layer = nullptr;      // layer 2's frame, for the renderer
    int layer_width = 0, layer_height = 0;
    // The size the X server gives the window, which SDL's own figure may
    // not be: it takes a full-screen window's size as the display's, even
    // where no window manager makes the window that large. 0: SDL's.
    int real_width = 0, real_height = 0;
    unsigned long x_window = 0;          // its X id, 0 on another display system
    const board_face* face = nullptr;    // once the board keeps its pictures
    kept_size asked = kept_size::whole;  // the size they are kept in
    board_picture shown;                 // what the window shows now
    window_scene drawn;                  // where its own pixels show it
    int64_t picture_wall_ns = 0;         // when the last new picture was seen
    int64_t picture_period_ns = 0;       // the wall time between the last two
    int64_t board_period_ns = 0;         // the board time between the last two
    int64_t title_wall_ns = 0;           // when the title was last written
    int64_t streams_wall_ns = 0;
    std::string streams;  // the media files the program has open
    std::string out_dir;  // the capture folder, with a final slash
    std::string title;
    unsigned snapshots = 0;
    bool full_screen = false;
};

bool window_open(live_window& w, int width, int height, std::string* why);
void window_close(live_window& w);
// From now on the board keeps each picture shown for the window, in the
// size the window draws it at.
void window_keep_pictures(live_window& w, const board_face& face);
void window_event(live_window& w, const board_face& face, const SDL_Event& e);
// Draws the board's output again when it changed (at most once per
// call; a picture that came and went in between is simply not shown).
// Returns how many milliseconds the window may wait for events before it
// looks at the board again.
int window_update(live_window& w, const board_face& face);

}  // namespace sim
