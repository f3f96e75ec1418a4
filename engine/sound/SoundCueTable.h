// The names of the game's sound ids: 0..225 effects ("EFFECTS_"), 226..254 music ("MUSIC_SEQ_"). An
// id is the event's index in the sound project and its position here.
#pragma once

struct SoundCueTable {
    static constexpr int kCount = 255;
    static constexpr int kFirstMusic = 226;
    // None outside 0..254.
    static const char* Name(int id);
    // The first id whose name equals `name`, ASCII letters compared without case; -1 when none.
    static int FindByName(const char* name);
};
