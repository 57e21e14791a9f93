#pragma once

#include "velmor_core_export.h"

#include <cstddef>
#include <cstdint>

// Table-driven Rijndael with 16-, 24- and 32-byte keys and blocks; 16/16 is AES.
// Used by the platform client's own text cipher, which the platform service shares.
class VELMOR_CORE_EXPORT AES
{
public:
    enum Mode { ECB = 0, CBC = 1, CFB = 2 };

    AES();
    virtual ~AES();

    // Only key lengths and block sizes of 16, 24 or 32 are accepted; anything else
    // leaves the object as it was.
    void setKey(const unsigned char *key, const unsigned char *chain, int keyLength, int blockSize);

    void encryptBlock(const unsigned char *in, unsigned char *out);
    void decryptBlock(const unsigned char *in, unsigned char *out);

    // `length` must be a whole number of blocks; the chain block carries over between calls.
    void encryptBuffer(const unsigned char *in, unsigned char *out, std::size_t length, int mode = ECB);

    void xorBlock(unsigned char *buffer, const unsigned char *other);

    bool isKeyed() const { return m_keyed; }
    int blockSize() const { return m_blockSize; }
    int rounds() const { return m_rounds; }

private:
    static constexpr int MaxRounds = 14;
    static constexpr int MaxColumns = 8;

    void runRounds(const unsigned char *in, unsigned char *out, const std::uint32_t (*keys)[MaxColumns],
                   const std::uint32_t (*table)[256], const unsigned char *box, bool inverse);

    bool m_keyed = false;
    int m_keyLength = 0;
    int m_blockSize = 0;
    int m_rounds = 0;
    std::uint32_t m_encKeys[MaxRounds + 1][MaxColumns] = {};
    std::uint32_t m_decKeys[MaxRounds + 1][MaxColumns] = {};
    unsigned char m_chain0[32] = {};
    unsigned char m_chain[32] = {};
    std::uint32_t m_work[MaxColumns] = {};
};
