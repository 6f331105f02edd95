#pragma once
// WAV player.

void playawav(const char* filename);
