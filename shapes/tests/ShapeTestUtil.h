/*
 * Helpers for Qt tests on points: tolerant comparison, readable text for failures, and macros that
 * join the two. The checks are macros so that a failed QVERIFY2 returns from the test function
 * itself, not from a helper, and reports the line in the test.
 */
#pragma once

#include "Geometry.h"

#include <osg/Array>
#include <osg/Vec3d>

#include <QMetaType>
#include <QString>
#include <QTest>

#include <vector>

// Lets QTest data tables hold these types; the macro has to stand outside any namespace.
Q_DECLARE_METATYPE(osg::Vec3d)
Q_DECLARE_METATYPE(std::vector<osg::Vec3d>)

namespace shapetest {

inline QString str(const osg::Vec3d &v)
{
    // 17 significant digits tell any two different doubles apart, so values that miss a tight
    // tolerance do not print alike: 0.1 appears as 0.10000000000000001.
    return QStringLiteral("(%1, %2, %3)").arg(v.x(), 0, 'g', 17).arg(v.y(), 0, 'g', 17).arg(v.z(), 0, 'g', 17);
}

inline bool near(const osg::Vec3d &a, const osg::Vec3d &b, double tol)
{
    return osg::equivalent(a, b, tol);
}

inline std::vector<osg::Vec3d> toVector(const osg::Vec3dArray *a)
{
    // A null array becomes an empty list, so VERIFY_POINTS cannot tell the two apart.
    return a ? std::vector<osg::Vec3d>(a->begin(), a->end()) : std::vector<osg::Vec3d>();
}

inline QString str(const std::vector<osg::Vec3d> &pts)
{
    QStringList parts;
    for (const osg::Vec3d &p : pts)
        parts << str(p);
    return parts.join(' ');
}

inline bool nearAll(const std::vector<osg::Vec3d> &a, const std::vector<osg::Vec3d> &b, double tol)
{
    // Checked first because the loop indexes b by the size of a. Order counts, and two empty lists
    // match.
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!near(a[i], b[i], tol))
            return false;
    return true;
}

} // namespace shapetest

// The arguments appear twice, in the check and in the message, so pass expressions without side
// effects.
#define VERIFY_VEC(actual, expected, tol)                                                         \
    QVERIFY2(shapetest::near((actual), (expected), (tol)),                                        \
             qPrintable(shapetest::str(actual) + " != " + shapetest::str(expected)))

// Takes vectors, so an OSG array goes through toVector first.
#define VERIFY_POINTS(actual, expected, tol)                                                      \
    QVERIFY2(shapetest::nearAll((actual), (expected), (tol)),                                     \
             qPrintable(shapetest::str(actual) + "\n   != " + shapetest::str(expected)))

// Runs code that must throw E with exactly the given what() text.
#define VERIFY_THROWS_TEXT(E, code, text)                                                         \
    do {                                                                                          \
        bool thrown_ = false;                                                                     \
        try {                                                                                     \
            code;                                                                                 \
        } catch (const E &e_) {                                                                   \
            thrown_ = true;                                                                       \
            QCOMPARE(QString::fromUtf8(e_.what()), QString::fromUtf8(text));                      \
        }                                                                                         \
        QVERIFY2(thrown_, "no " #E " thrown");                                                    \
    } while (0)
