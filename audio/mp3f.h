#pragma once
// MP3 stream information and playback.

void playamp3(const char* filename);
