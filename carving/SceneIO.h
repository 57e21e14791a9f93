#pragma once

namespace felsig {
namespace SceneIO {

// What a scene reader reads and a scene writer writes, as bit flags.
enum ReadWriteType : unsigned {
    RW_BaseInfo = 1,
    RW_Shapes = 2,
    RW_KnifePaths = 4,
    RW_Params = 8,
    RW_ChildUnits = 16,
    RW_ChildShapes = 32,
    RW_All = 63,
};

} // namespace SceneIO
} // namespace felsig
