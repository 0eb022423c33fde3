#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The score code: 8 lowercase hexadecimal characters that seal one game result (level, score,
// erased count). The game shows it in its report and the checker recomputes it, so both must
// run exactly these functions with the same two fixed numbers.

// The two fixed numbers written in front of every result before it is hashed.
inline constexpr int kScoreCodeFirstNumber = 7316;
inline constexpr int kScoreCodeSecondNumber = 617;

// Writes the two lowercase hexadecimal digits of `byte` (high nibble first) to out[0] and
// out[1]. Writes no terminator.
void HexByte(char* out, unsigned char byte);

// Writes the MD5 digest (RFC 1321) of `length` bytes at `data` as 32 lowercase hexadecimal
// characters plus a NUL into `out`, which holds at least 33 characters. The input is not
// changed: the digest is taken on a private copy padded to whole 64-byte blocks (on the stack
// for up to two blocks, as every score code's text is, on the heap beyond).
void Md5Text(char* out, const void* data, std::size_t length);

// The score code of one result: the first 8 characters of the MD5 digest text of the decimal
// numbers first, second, level, score, erased run together ("%d%d%d%d%d").
std::string ScoreCode(int level, int score, int erased);

// The same code as the number its 8 hexadecimal digits spell (the first four bytes of the
// digest, the first one highest), without writing it out: what a check compares a code with.
std::uint32_t ScoreCodeBits(int level, int score, int erased);
