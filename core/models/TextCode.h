#pragma once

// Encodings FileUtil::WriteFile offers; stored as a plain integer.
enum TextCode {
    GB18030 = 0,
    UTF8 = 1,      // without a byte-order mark
    UTF8_BOM = 2,  // the file begins with EF BB BF
    Big5 = 3,
};
