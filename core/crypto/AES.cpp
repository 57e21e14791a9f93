/*
 * Implements the Rijndael block cipher for keys and blocks of 16, 24 or 32 bytes, using lookup
 * tables computed at first use. A key has to be set first: that builds separate round keys for
 * each direction and loads the chaining block. Both directions then run through the same round
 * function, differing in keys, tables and row shift. Buffer encryption works block by block and
 * carries the chaining block from one call to the next. The work and chaining blocks belong to the
 * object, so concurrent calls on one object would overwrite each other's state.
 */
#include "AES.h"

#include <cstring>

namespace {

// S-box, its inverse, the round constants and the combined round tables, built once
// from the field arithmetic of GF(2^8) instead of being written out.
struct Tables
{
    unsigned char sbox[256];
    unsigned char inv[256];
    std::uint32_t te[4][256];
    std::uint32_t td[4][256];
    unsigned char rcon[32];

    Tables()
    {
        auto mul = [](unsigned a, unsigned b) {
            unsigned r = 0;
            while (b) {
                if (b & 1)
                    r ^= a;
                // The reduction keeps a within eight bits: for mul(0x80, 2), a becomes 0x100 ^
                // 0x11b = 0x1b, which is the result.
                a = (a << 1) ^ ((a & 0x80) ? 0x11b : 0);
                b >>= 1;
            }
            return r & 0xff;
        };
        // Multiplicative inverses through generator 3, then the affine map.
        unsigned char pow[256], log[256] = {};
        unsigned x = 1;
        for (int i = 0; i < 255; ++i) {
            pow[i] = static_cast<unsigned char>(x);
            log[x] = static_cast<unsigned char>(i);
            x = mul(x, 3);
        }
        for (int i = 0; i < 256; ++i) {
            // Zero has no inverse and is mapped to 0. The modulo matters for i = 1, where log is
            // 0: it gives pow[0] = 1 instead of reading pow[255], which the loop above leaves
            // unset.
            unsigned b = i == 0 ? 0 : pow[(255 - log[i]) % 255];
            unsigned s = b;
            // XORs b with its rotations by 1 to 4 bits. For b = 1 that gives 0x1f, and the
            // constant below makes it 0x7c.
            for (int k = 1; k <= 4; ++k)
                s ^= ((b << k) | (b >> (8 - k))) & 0xff;
            s ^= 0x63;
            sbox[i] = static_cast<unsigned char>(s);
            inv[s] = static_cast<unsigned char>(i);
        }
        for (int i = 0; i < 256; ++i) {
            const unsigned s = sbox[i], si = inv[i];
            // Each entry joins the S-box step with one column of the mix step, so a round needs
            // only four lookups and XORs per column.
            const std::uint32_t e = (mul(s, 2) << 24) | (s << 16) | (s << 8) | mul(s, 3);
            const std::uint32_t d = (mul(si, 14) << 24) | (mul(si, 9) << 16) | (mul(si, 13) << 8) | mul(si, 11);
            for (int t = 0; t < 4; ++t) {
                // Table t is table 0 rotated right by t bytes. t = 0 is kept apart because
                // shifting a 32-bit value by 32 is undefined.
                te[t][i] = t == 0 ? e : (e >> (8 * t)) | (e << (32 - 8 * t));
                td[t][i] = t == 0 ? d : (d >> (8 * t)) | (d << (32 - 8 * t));
            }
        }
        unsigned r = 1;
        // The highest index used is 28, for a 16-byte key with a 32-byte block: 120 words, the
        // last multiple of 4 being 116, and 116 / 4 - 1 = 28.
        for (auto &c : rcon) {
            c = static_cast<unsigned char>(r);
            r = mul(r, 2);
        }
    }
};

const Tables &tables()
{
    static const Tables t;
    return t;
}

// Row shift offsets of rows 1..3 by column count (4, 6 or 8).
void shiftOffsets(int columns, int offsets[4])
{
    offsets[0] = 0;
    offsets[1] = 1;
    offsets[2] = columns == 8 ? 3 : 2;
    offsets[3] = columns == 8 ? 4 : 3;
}

std::uint32_t loadWord(const unsigned char *p)
{
    // The first byte goes into the top bits whatever the host's byte order; the tables and the
    // shifts in the rounds rely on this layout.
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

void storeWord(std::uint32_t w, unsigned char *p)
{
    p[0] = static_cast<unsigned char>(w >> 24);
    p[1] = static_cast<unsigned char>(w >> 16);
    p[2] = static_cast<unsigned char>(w >> 8);
    p[3] = static_cast<unsigned char>(w);
}

std::uint32_t subWord(const Tables &t, std::uint32_t w)
{
    return (std::uint32_t(t.sbox[w >> 24]) << 24) | (std::uint32_t(t.sbox[(w >> 16) & 0xff]) << 16)
        | (std::uint32_t(t.sbox[(w >> 8) & 0xff]) << 8) | t.sbox[w & 0xff];
}

bool validLength(int n)
{
    return n == 16 || n == 24 || n == 32;
}

} // namespace

AES::AES() = default;

AES::~AES() = default;

void AES::setKey(const unsigned char *key, const unsigned char *chain, int keyLength, int blockSize)
{
    // A refused key or length changes nothing, so a key and chain set earlier stay in force.
    if (!key || !validLength(keyLength) || !validLength(blockSize))
        return;
    const Tables &t = tables();
    const int nk = keyLength / 4;
    const int nb = blockSize / 4;
    // The larger of key and block decides: 16 and 16 bytes give 10 rounds, a 16-byte key with a
    // 32-byte block gives 14.
    const int nr = (nk > nb ? nk : nb) + 6;

    // Key expansion into nb * (nr + 1) words, laid out round by round.
    std::uint32_t w[(MaxRounds + 1) * MaxColumns];
    const int total = nb * (nr + 1);
    for (int i = 0; i < nk; ++i)
        w[i] = loadWord(key + 4 * i);
    for (int i = nk; i < total; ++i) {
        std::uint32_t temp = w[i - 1];
        // The first word of every nk is rotated, substituted and given a round constant; 32-byte
        // keys get one more substitution halfway through each group of eight.
        if (i % nk == 0)
            temp = subWord(t, (temp << 8) | (temp >> 24)) ^ (std::uint32_t(t.rcon[i / nk - 1]) << 24);
        else if (nk > 6 && i % nk == 4)
            temp = subWord(t, temp);
        w[i] = w[i - nk] ^ temp;
    }
    for (int r = 0; r <= nr; ++r)
        for (int c = 0; c < nb; ++c)
            m_encKeys[r][c] = w[r * nb + c];

    // Equivalent inverse cipher: reversed order, inner rounds through InvMixColumns.
    for (int r = 0; r <= nr; ++r) {
        for (int c = 0; c < nb; ++c) {
            const std::uint32_t k = m_encKeys[nr - r][c];
            if (r == 0 || r == nr) {
                m_decKeys[r][c] = k;
            } else {
                // The td tables undo the S-box before mixing, so passing each byte through sbox
                // first cancels that and leaves only the inverse mix. The first and last keys skip
                // it because they are added outside the mixing rounds.
                m_decKeys[r][c] = t.td[0][t.sbox[k >> 24]] ^ t.td[1][t.sbox[(k >> 16) & 0xff]]
                    ^ t.td[2][t.sbox[(k >> 8) & 0xff]] ^ t.td[3][t.sbox[k & 0xff]];
            }
        }
    }

    m_keyLength = keyLength;
    m_blockSize = blockSize;
    m_rounds = nr;
    // A null chain thus means starting from zeros.
    std::memset(m_chain0, 0, sizeof m_chain0);
    if (chain)
        std::memcpy(m_chain0, chain, blockSize);
    std::memcpy(m_chain, m_chain0, sizeof m_chain);
    m_keyed = true;
}

void AES::encryptBlock(const unsigned char *in, unsigned char *out)
{
    if (!m_keyed)
        return;
    const Tables &t = tables();
    runRounds(in, out, m_encKeys, t.te, t.sbox, false);
}

void AES::decryptBlock(const unsigned char *in, unsigned char *out)
{
    if (!m_keyed)
        return;
    const Tables &t = tables();
    runRounds(in, out, m_decKeys, t.td, t.inv, true);
}

// One block through all rounds; the inverse cipher reads its rows shifted the other way.
void AES::runRounds(const unsigned char *in, unsigned char *out, const std::uint32_t (*keys)[MaxColumns],
                    const std::uint32_t (*table)[256], const unsigned char *box, bool inverse)
{
    const int nb = m_blockSize / 4;
    int sh[4];
    shiftOffsets(nb, sh);
    int src[4][MaxColumns];
    // Precomputes which column each row's byte comes from. With four columns, row 1 of column 3
    // reads column 0 when encrypting and column 2 when decrypting; adding nb keeps the dividend
    // from going negative.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < nb; ++c)
            src[r][c] = inverse ? (c + nb - sh[r]) % nb : (c + sh[r]) % nb;

    std::uint32_t s[MaxColumns];
    for (int c = 0; c < nb; ++c)
        s[c] = loadWord(in + 4 * c) ^ keys[0][c];
    for (int r = 1; r < m_rounds; ++r) {
        for (int c = 0; c < nb; ++c) {
            // The new column goes to m_work because later columns still need the old state in s.
            m_work[c] = table[0][s[c] >> 24] ^ table[1][(s[src[1][c]] >> 16) & 0xff]
                ^ table[2][(s[src[2][c]] >> 8) & 0xff] ^ table[3][s[src[3][c]] & 0xff] ^ keys[r][c];
        }
        std::memcpy(s, m_work, sizeof(std::uint32_t) * nb);
    }
    // The last round has no mix step, so it uses the plain box instead of the combined tables.
    for (int c = 0; c < nb; ++c) {
        const std::uint32_t v = (std::uint32_t(box[s[c] >> 24]) << 24)
            | (std::uint32_t(box[(s[src[1][c]] >> 16) & 0xff]) << 16)
            | (std::uint32_t(box[(s[src[2][c]] >> 8) & 0xff]) << 8) | box[s[src[3][c]] & 0xff];
        m_work[c] = v ^ keys[m_rounds][c];
    }
    // Output is written only after all input has been read, so in and out may be the same block.
    for (int c = 0; c < nb; ++c)
        storeWord(m_work[c], out + 4 * c);
}

void AES::encryptBuffer(const unsigned char *in, unsigned char *out, std::size_t length, int mode)
{
    // Nothing is padded: a length that is not a whole number of blocks leaves out untouched.
    if (!m_keyed || length == 0 || length % m_blockSize != 0)
        return;
    const std::size_t bs = m_blockSize;
    for (std::size_t off = 0; off < length; off += bs) {
        const unsigned char *src = in + off;
        unsigned char *dst = out + off;
        switch (mode) {
        case CBC: {
            unsigned char block[32];
            for (std::size_t i = 0; i < bs; ++i)
                block[i] = m_chain[i] ^ src[i];
            encryptBlock(block, dst);
            // The ciphertext becomes the next chain, so encrypting 32 bytes in two calls of 16
            // gives the same result as one call.
            std::memcpy(m_chain, dst, bs);
            break;
        }
        case CFB: {
            unsigned char block[32];
            // Here the chain is encrypted and the result XORed onto the input. The chain then
            // takes the output, so this turns plain text into ciphertext but does not reverse it
            // beyond the first block.
            encryptBlock(m_chain, block);
            for (std::size_t i = 0; i < bs; ++i)
                dst[i] = block[i] ^ src[i];
            std::memcpy(m_chain, dst, bs);
            break;
        }
        default:
            // Any other mode encrypts each block on its own and leaves the chain as it was.
            encryptBlock(src, dst);
            break;
        }
    }
}

void AES::xorBlock(unsigned char *buffer, const unsigned char *other)
{
    if (!m_keyed)
        return;
    // Both buffers must hold at least one block of the size given with the key.
    for (int i = 0; i < m_blockSize; ++i)
        buffer[i] ^= other[i];
}
