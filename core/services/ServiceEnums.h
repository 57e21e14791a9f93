#pragma once

namespace dbg {

// How downloadAndSaveFile stores a reply body.
enum EncodeEnum {
    EncodeNone = -1,  // the bytes as received
    EncodeBase64 = 1, // the Base64 text of the body
};

// Drop-down list kinds of the order service; sent as their number.
enum ComboxEnumType {
    ComboxEnumNone = -1, // no list kind
    ComboxEnumOrderState = 0,
    ComboxEnumOrderRoom = 1,
};

} // namespace dbg
