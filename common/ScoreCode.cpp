/*
 * Computes MD5 on a padded private copy of the input and derives the score code from it.
 * ScoreCodeText writes the two fixed numbers and the result as one decimal string. Md5Digest pads
 * that string and feeds it to Transform one block at a time. The public functions then either
 * hex-encode the digest (Md5Text, and ScoreCode cut to 8 characters) or pack its first four bytes
 * (ScoreCodeBits). No state is shared between calls: each digest starts from the initial words in
 * Md5State.
 */
#include "common/ScoreCode.h"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace {

constexpr std::size_t kBlockSize = 64;
// Bytes the padding adds at least: the 0x80 marker and the 64-bit bit length.
constexpr std::size_t kMinPadding = 1 + 8;

// The chaining words start at the MD5 initial values, and each block's Transform adds its result
// into them.
struct Md5State {
    std::uint32_t a = 0x67452301;
    std::uint32_t b = 0xefcdab89;
    std::uint32_t c = 0x98badcfe;
    std::uint32_t d = 0x10325476;
};

// The shift counts used here run from 4 to 23, so neither shift reaches 32, which would be
// undefined for a 32-bit value.
constexpr std::uint32_t RotateLeft(std::uint32_t x, int n) {
    return (x << n) | (x >> (32 - n));
}

// z ^ (x & (y ^ z)) takes y where x has a 1 bit and z where it has a 0, the MD5 selection in one
// fewer operation; G does the same with z as the selector.
constexpr std::uint32_t F(std::uint32_t x, std::uint32_t y, std::uint32_t z) {
    return z ^ (x & (y ^ z));
}
constexpr std::uint32_t G(std::uint32_t x, std::uint32_t y, std::uint32_t z) {
    return y ^ (z & (x ^ y));
}
constexpr std::uint32_t H(std::uint32_t x, std::uint32_t y, std::uint32_t z) {
    return x ^ y ^ z;
}
constexpr std::uint32_t I(std::uint32_t x, std::uint32_t y, std::uint32_t z) {
    return y ^ (x | ~z);
}

// Each call is one MD5 operation on its first argument; the callers rotate the target through a,
// d, c, b so that every word is updated in turn.
template <std::uint32_t (*Fn)(std::uint32_t, std::uint32_t, std::uint32_t)>
inline void Step(std::uint32_t& a, std::uint32_t b, std::uint32_t c, std::uint32_t d,
                 std::uint32_t x, std::uint32_t t, int s) {
    a = b + RotateLeft(a + Fn(b, c, d) + x + t, s);
}

// MD5 reads its sixteen message words little-endian, whatever the host's byte order.
inline std::uint32_t LoadLittleEndian(const unsigned char* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
           std::uint32_t{p[3]} << 24;
}

// Writes the low `bytes` bytes of value, least significant first; used both for the 64-bit length
// field and for the four 32-bit digest words.
void StoreLittleEndian(unsigned char* p, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        p[i] = static_cast<unsigned char>(value >> (8 * i));
    }
}

// One 64-byte block through the four rounds of RFC 1321, section 3.4.
void Transform(Md5State& state, const unsigned char* block) {
    std::uint32_t x[16];
    for (int i = 0; i < 16; ++i) {
        x[i] = LoadLittleEndian(block + 4 * i);
    }
    std::uint32_t a = state.a, b = state.b, c = state.c, d = state.d;

    Step<F>(a, b, c, d, x[0], 0xd76aa478, 7);
    Step<F>(d, a, b, c, x[1], 0xe8c7b756, 12);
    Step<F>(c, d, a, b, x[2], 0x242070db, 17);
    Step<F>(b, c, d, a, x[3], 0xc1bdceee, 22);
    Step<F>(a, b, c, d, x[4], 0xf57c0faf, 7);
    Step<F>(d, a, b, c, x[5], 0x4787c62a, 12);
    Step<F>(c, d, a, b, x[6], 0xa8304613, 17);
    Step<F>(b, c, d, a, x[7], 0xfd469501, 22);
    Step<F>(a, b, c, d, x[8], 0x698098d8, 7);
    Step<F>(d, a, b, c, x[9], 0x8b44f7af, 12);
    Step<F>(c, d, a, b, x[10], 0xffff5bb1, 17);
    Step<F>(b, c, d, a, x[11], 0x895cd7be, 22);
    Step<F>(a, b, c, d, x[12], 0x6b901122, 7);
    Step<F>(d, a, b, c, x[13], 0xfd987193, 12);
    Step<F>(c, d, a, b, x[14], 0xa679438e, 17);
    Step<F>(b, c, d, a, x[15], 0x49b40821, 22);

    Step<G>(a, b, c, d, x[1], 0xf61e2562, 5);
    Step<G>(d, a, b, c, x[6], 0xc040b340, 9);
    Step<G>(c, d, a, b, x[11], 0x265e5a51, 14);
    Step<G>(b, c, d, a, x[0], 0xe9b6c7aa, 20);
    Step<G>(a, b, c, d, x[5], 0xd62f105d, 5);
    Step<G>(d, a, b, c, x[10], 0x02441453, 9);
    Step<G>(c, d, a, b, x[15], 0xd8a1e681, 14);
    Step<G>(b, c, d, a, x[4], 0xe7d3fbc8, 20);
    Step<G>(a, b, c, d, x[9], 0x21e1cde6, 5);
    Step<G>(d, a, b, c, x[14], 0xc33707d6, 9);
    Step<G>(c, d, a, b, x[3], 0xf4d50d87, 14);
    Step<G>(b, c, d, a, x[8], 0x455a14ed, 20);
    Step<G>(a, b, c, d, x[13], 0xa9e3e905, 5);
    Step<G>(d, a, b, c, x[2], 0xfcefa3f8, 9);
    Step<G>(c, d, a, b, x[7], 0x676f02d9, 14);
    Step<G>(b, c, d, a, x[12], 0x8d2a4c8a, 20);

    Step<H>(a, b, c, d, x[5], 0xfffa3942, 4);
    Step<H>(d, a, b, c, x[8], 0x8771f681, 11);
    Step<H>(c, d, a, b, x[11], 0x6d9d6122, 16);
    Step<H>(b, c, d, a, x[14], 0xfde5380c, 23);
    Step<H>(a, b, c, d, x[1], 0xa4beea44, 4);
    Step<H>(d, a, b, c, x[4], 0x4bdecfa9, 11);
    Step<H>(c, d, a, b, x[7], 0xf6bb4b60, 16);
    Step<H>(b, c, d, a, x[10], 0xbebfbc70, 23);
    Step<H>(a, b, c, d, x[13], 0x289b7ec6, 4);
    Step<H>(d, a, b, c, x[0], 0xeaa127fa, 11);
    Step<H>(c, d, a, b, x[3], 0xd4ef3085, 16);
    Step<H>(b, c, d, a, x[6], 0x04881d05, 23);
    Step<H>(a, b, c, d, x[9], 0xd9d4d039, 4);
    Step<H>(d, a, b, c, x[12], 0xe6db99e5, 11);
    Step<H>(c, d, a, b, x[15], 0x1fa27cf8, 16);
    Step<H>(b, c, d, a, x[2], 0xc4ac5665, 23);

    Step<I>(a, b, c, d, x[0], 0xf4292244, 6);
    Step<I>(d, a, b, c, x[7], 0x432aff97, 10);
    Step<I>(c, d, a, b, x[14], 0xab9423a7, 15);
    Step<I>(b, c, d, a, x[5], 0xfc93a039, 21);
    Step<I>(a, b, c, d, x[12], 0x655b59c3, 6);
    Step<I>(d, a, b, c, x[3], 0x8f0ccc92, 10);
    Step<I>(c, d, a, b, x[10], 0xffeff47d, 15);
    Step<I>(b, c, d, a, x[1], 0x85845dd1, 21);
    Step<I>(a, b, c, d, x[8], 0x6fa87e4f, 6);
    Step<I>(d, a, b, c, x[15], 0xfe2ce6e0, 10);
    Step<I>(c, d, a, b, x[6], 0xa3014314, 15);
    Step<I>(b, c, d, a, x[13], 0x4e0811a1, 21);
    Step<I>(a, b, c, d, x[4], 0xf7537e82, 6);
    Step<I>(d, a, b, c, x[11], 0xbd3af235, 10);
    Step<I>(c, d, a, b, x[2], 0x2ad7d2bb, 15);
    Step<I>(b, c, d, a, x[9], 0xeb86d391, 21);

    // The block's result is added to the chaining words rather than replacing them, so every
    // earlier block affects the final digest.
    state.a += a;
    state.b += b;
    state.c += c;
    state.d += d;
}

} // namespace

// The high and low nibbles each lie in 0 to 15, so both index within the sixteen digits.
void HexByte(char* out, unsigned char byte) {
    static constexpr char kDigits[] = "0123456789abcdef";
    out[0] = kDigits[byte >> 4];
    out[1] = kDigits[byte & 0x0f];
}

namespace {

// The digest of `length` bytes at `data` into `digest`.
void Md5Digest(unsigned char* digest, const void* data, std::size_t length) {
    // Without this limit, the padded-size sum below could wrap around and yield a buffer shorter
    // than the input.
    if (length > SIZE_MAX - kMinPadding - kBlockSize) {
        throw std::length_error("Md5Text: input too long");
    }
    // The padded message: the input, 0x80, zeros up to 56 modulo 64, the bit length.
    const std::size_t padded = (length + kMinPadding + kBlockSize - 1) / kBlockSize * kBlockSize;
    // Two blocks take any input of up to 119 bytes (padded to 128). A score code's text is at most
    // 55 bytes (55 + 9 = 64, one block), so it stays on the stack.
    unsigned char onStack[2 * kBlockSize];
    std::unique_ptr<unsigned char[]> onHeap;
    unsigned char* copy = onStack;
    // padded is length + 9 rounded up to 64: 55 bytes give 64, but 56 give 128 because the marker
    // and the 8-byte length no longer fit in one block.
    if (padded > sizeof onStack) {
        // The bytes start uninitialized; the copy, the marker, the zeros and the length field
        // below write every one of the padded bytes.
        onHeap = std::make_unique_for_overwrite<unsigned char[]>(padded);
        copy = onHeap.get();
    }
    // memcpy needs a valid pointer even for zero bytes, so an empty input skips the copy.
    if (length != 0) {
        std::memcpy(copy, data, length);
    }
    // padded is at least length + 9, so the marker and the length field always fit.
    copy[length] = 0x80;
    // The zeros fill the bytes up to padded - 8; for 3 bytes of input that is 52 zeros at bytes 4
    // to 55.
    std::memset(copy + length + 1, 0, padded - length - kMinPadding);
    // The bit count goes little-endian into the last 8 bytes; length * 8 is taken modulo 2^64, as
    // MD5 specifies.
    StoreLittleEndian(copy + padded - 8, static_cast<std::uint64_t>(length) * 8, 8);

    Md5State state;
    for (std::size_t offset = 0; offset < padded; offset += kBlockSize) {
        Transform(state, copy + offset);
    }
    // The digest is the four chaining words, a first, each written little-endian.
    StoreLittleEndian(digest, state.a, 4);
    StoreLittleEndian(digest + 4, state.b, 4);
    StoreLittleEndian(digest + 8, state.c, 4);
    StoreLittleEndian(digest + 12, state.d, 4);
}

// The text a score code is the digest of; returns its length.
std::size_t ScoreCodeText(char (&text)[5 * 11], int level, int score, int erased) {
    // "%d%d%d%d%d": five numbers of at most 11 characters each ("-2147483648").
    char* end = text;
    // Each number is written where the previous one ended, with no separator: level 3, score 6000,
    // erased 10 give "73166173600010", 14 bytes. So (12, 3, …) and (1, 23, …) give the same text.
    // Five values of at most 11 characters fit the 55 bytes.
    for (const int value : {kScoreCodeFirstNumber, kScoreCodeSecondNumber, level, score, erased}) {
        end = std::to_chars(end, text + sizeof text, value).ptr;
    }
    // Only the length is returned; no NUL is written.
    return static_cast<std::size_t>(end - text);
}

} // namespace

void Md5Text(char* out, const void* data, std::size_t length) {
    unsigned char digest[16];
    Md5Digest(digest, data, length);
    // The hex digits follow digest byte order, so the first two characters spell digest[0].
    for (int i = 0; i < 16; ++i) {
        HexByte(out + 2 * i, digest[i]);
    }
    out[32] = '\0';
}

std::uint32_t ScoreCodeBits(int level, int score, int erased) {
    char text[5 * 11];
    unsigned char digest[16];
    Md5Digest(digest, text, ScoreCodeText(text, level, score, erased));
    // Big-endian packing makes this number equal to the first eight hex characters read as one
    // value: bytes e8 57 15 c3 give 0xe85715c3.
    return std::uint32_t{digest[0]} << 24 | std::uint32_t{digest[1]} << 16 |
           std::uint32_t{digest[2]} << 8 | std::uint32_t{digest[3]};
}

std::string ScoreCode(int level, int score, int erased) {
    char text[5 * 11];
    char digest[33];
    Md5Text(digest, text, ScoreCodeText(text, level, score, erased));
    // Cutting at index 8 keeps the hex of the first four digest bytes; the std::string is built
    // from the array up to that NUL.
    digest[8] = '\0';
    return digest;
}
