/*
 * Fills the four labels once, on the first getInstance() call, and returns that same object
 * afterwards.
 */
#include "CMachineType.h"

CMachineType::CMachineType()
    : firstLabelType(QStringLiteral("雕刻机"))
    , secondLabelType(QStringLiteral("铝板雕刻机"))
    , thirdLabelType(QStringLiteral("电子锯"))
    , leftoverLabelType(QStringLiteral("余料"))
{
}

CMachineType *CMachineType::getInstance()
{
    static CMachineType instance;
    return &instance;
}
