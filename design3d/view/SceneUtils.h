#pragma once

#include "model/ModelEnums.h"
#include "velmor_design3d_export.h"

#include <osg/Vec3f>

#include <string>
#include <vector>

namespace osg {
class Node;
}
class Panel;

// Template choice by body, back and corner kind: only the numbers matter.
enum BodyArtType : int {};
enum BackArtType : int {};
enum CornerCupboardType : int {};
enum CornerCupboardType_CType : int {};

namespace osgUtilEx {

// Extents of the node's bounds over all children; all 0 for a null node.
VELMOR_DESIGN3D_EXPORT void getModelSize(osg::Node *node, double &x, double &y, double &z);

// Halves away from zero: Round(1.25, 1) is 1.3, Round(-1.25, 1) is -1.3.
VELMOR_DESIGN3D_EXPORT double Round(double value, short decimals);
// Fixed-point text in the C locale: doubleToStr(2.5, 3) is "2.500".
VELMOR_DESIGN3D_EXPORT std::string doubleToStr(double value, short decimals);

VELMOR_DESIGN3D_EXPORT bool isEqualF(float a, float b, float tolerance);
VELMOR_DESIGN3D_EXPORT bool isGreaterF(float a, float b, float tolerance);
VELMOR_DESIGN3D_EXPORT bool isLessF(float a, float b, float tolerance);
VELMOR_DESIGN3D_EXPORT bool isGreaterEqualF(float a, float b, float tolerance);
VELMOR_DESIGN3D_EXPORT bool isLessEqualF(float a, float b, float tolerance);

// Empty pieces between separators are kept, a trailing empty one is not; an empty
// separator gives the whole text as one piece.
VELMOR_DESIGN3D_EXPORT std::vector<std::string> splitEx(const std::string &text, std::string separator);

// The whole file with CR LF read as LF; empty when it cannot be opened. '\' separates
// folders and a relative path lies under the base folder.
VELMOR_DESIGN3D_EXPORT std::string readText(std::string path, bool removeAfterwards);
// Written through a temp file and a rename: false, with the old file whole, on failure.
VELMOR_DESIGN3D_EXPORT bool writeText(const std::string &path, const std::string &text);

// UTF-8 <-> the Chinese stations' code page (GBK); what GBK cannot hold becomes '?'.
VELMOR_DESIGN3D_EXPORT std::string UTF8_To_string(const std::string &text);
VELMOR_DESIGN3D_EXPORT std::string string_To_UTF8(const std::string &text);

// ".\data\Template\<name>.qzt" for the kind, empty for a kind the tables do not hold.
VELMOR_DESIGN3D_EXPORT std::string getSelectedCstTemplate(BodyArtType body, BackArtType back, bool flag);
VELMOR_DESIGN3D_EXPORT std::string getSelectedCornorTemplate(CornerCupboardType type,
                                                             CornerCupboardType_CType ctype);
VELMOR_DESIGN3D_EXPORT std::string getSelectedArcTemplate(ArcCupboardType type);
VELMOR_DESIGN3D_EXPORT std::string getSelectedGroupCstTemplate(GroupCupboardType type, BackArtType back);
VELMOR_DESIGN3D_EXPORT std::string getSelectedCabinetCstTemplate(const ECabinetType &type,
                                                                 const ECabinetArt &art);
VELMOR_DESIGN3D_EXPORT std::string ChooseDrawerTemplate(int kind, int variant);

// The axis of the panel's direction text; "+Y" and unknown texts give `empty`.
VELMOR_DESIGN3D_EXPORT Coordinate_Axis checkDirection(const Panel &panel);

VELMOR_DESIGN3D_EXPORT osg::Vec3f Vec3EachMulti(const osg::Vec3f &a, const osg::Vec3f &b);

} // namespace osgUtilEx
