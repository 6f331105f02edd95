// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// A block's register words as its header lists them, one row a word: the
// word, its name (in the virtual board's trace and guest errors) and who may
// read or write it. The driver's named constants are the rows' words and
// the board's model builds its access map from the same rows, so a word's
// offset, name and access are written once, side by side.

#include <array>
#include <cstddef>
#include <string_view>

// Who may do what with a register word.
enum class reg_access : unsigned char { none, read, write, read_write };

struct reg_word_row {
    unsigned word;
    std::string_view name;
    reg_access access;
    std::string_view write_name = {};  // where a write names the word otherwise
};

// The words a block's registers take: one past its highest row. No word
// may be listed twice nor a name given twice: a copied row left unchanged
// fails the build.
template <size_t N>
consteval unsigned reg_words_in(const std::array<reg_word_row, N>& rows) {
    unsigned n = 0;
    for (size_t i = 0; i < N; ++i) {
        for (size_t j = i + 1; j < N; ++j)
            if (rows[i].word == rows[j].word || rows[i].name == rows[j].name)
                throw "a register word listed twice";
        n = rows[i].word + 1 > n ? rows[i].word + 1 : n;
    }
    return n;
}
