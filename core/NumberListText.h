#pragma once

// The reader of comma-separated number lists: the cells of traffic states and
// OD matrices, the values of annual tables. Every piece is read as
// ReadLeadingDouble reads it (core/NumberText.h); the plain decimals that the
// writers produce take a fast path, eight bytes at a time, that gives the same
// correctly rounded value. It sits on the hot path of the programs that read
// thousands of traffic-state files per run, so it allocates nothing per item.

#include <cstddef>
#include <string_view>
#include <vector>

// Appends to `out` the number of every non-empty piece of `text` split at ",".
void AppendNumberList(std::string_view text, std::vector<double>& out);

// The bytes AppendNumberListPadded may read behind its text.
inline constexpr std::size_t NumberListReadAhead = 64;

// AppendNumberList without a copy, for a text followed by at least NumberListReadAhead readable
// bytes (their values do not matter).
void AppendNumberListPadded(std::string_view text, std::vector<double>& out);
