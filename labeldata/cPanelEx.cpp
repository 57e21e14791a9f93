/*
 * Keeps one panel label record in an sPanelData on the heap, with getters that hand values out and
 * setters that write them in. Each constructor creates the data and both assignments write into
 * the existing object, so the address given by getPanelData holds for the record's whole life.
 * Getters with output parameters report true in each case; the setters for work state and stock
 * times are the ones that can refuse a value, and then they change nothing.
 */
#include "cPanelEx.h"

cPanelEx::cPanelEx() : m_data(new sPanelData) {}

cPanelEx::cPanelEx(const sPanelData &data) : m_data(new sPanelData(data)) {}

// Copies the data and not the pointer, so the two records can afterwards be changed independently.
cPanelEx::cPanelEx(const cPanelEx &other) : cPanel(other), m_data(new sPanelData(*other.m_data)) {}

// Overwrites the contents in place, so a pointer taken earlier from getPanelData stays valid and
// sees the new values.
cPanelEx &cPanelEx::operator=(const sPanelData &data)
{
    *m_data = data;
    return *this;
}

cPanelEx &cPanelEx::operator=(const cPanelEx &other)
{
    if (this != &other)
        *m_data = *other.m_data;
    return *this;
}

cPanelEx::~cPanelEx() = default;

int cPanelEx::getId() { return m_data->id; }
// Gives 0 when the text is empty or not a decimal integer, so 0 does not prove that a package
// numbered 0 was set.
int cPanelEx::getPackageId() { return m_data->packageId.toInt(nullptr, 10); }
QString cPanelEx::getStrId() { return m_data->strId; }
int cPanelEx::getStatue() { return m_data->workStatue; }
double cPanelEx::getRotatedAangle() { return m_data->rotatedAngle; }
unsigned int cPanelEx::getFlowPosition() { return m_data->flowPosition; }
QString cPanelEx::getName() { return m_data->name; }
QString cPanelEx::getMaterial() { return m_data->material; }

bool cPanelEx::getNoEdgedProduceSize(double &length, double &width, double &thickness)
{
    length = m_data->noEdgedLength;
    width = m_data->noEdgedWidth;
    thickness = m_data->thickness;
    return true;
}

bool cPanelEx::getOffsetPosOnBoard(double &x, double &y)
{
    x = m_data->offsetX;
    y = m_data->offsetY;
    return true;
}

bool cPanelEx::getLabelPos(double &x, double &y)
{
    x = m_data->labelX;
    y = m_data->labelY;
    return true;
}

bool cPanelEx::getPanelIsOddments() { return m_data->isOddments; }
QString cPanelEx::getBatchNo() { return m_data->batchNo; }
// Length and width here are the sizes without edging, the same as in getNoEdgedProduceSize; the
// produced size comes from getProduceSize.
double cPanelEx::getActualLength() { return m_data->noEdgedLength; }
double cPanelEx::getActualWidth() { return m_data->noEdgedWidth; }
double cPanelEx::getRollAngle() { return m_data->rollAngle; }
double cPanelEx::getThickness() { return m_data->thickness; }
double cPanelEx::getPouRingStore1HandToPanelSideOffset() { return m_data->pouRingStore1HandToPanelSideOffset; }
// This and getShapeBand give fixed answers that do not depend on the record; the stored edges come
// from getEdgesList.
int cPanelEx::getEdgeBand() { return 1; }
bool cPanelEx::getShapeBand() { return true; }
QString cPanelEx::getLabelName() { return m_data->labelName; }
QString cPanelEx::getStockInTime() { return m_data->stockInTime; }
QString cPanelEx::getStockOutTime() { return m_data->stockOutTime; }
QString cPanelEx::getBoardId() { return m_data->boardId; }

// The references are only read; the caller's values do not change.
bool cPanelEx::updateOffsetPosOnBoard(double &x, double &y)
{
    m_data->offsetX = x;
    m_data->offsetY = y;
    return true;
}

// The result is a fixed 1.0, not the stored offset.
double cPanelEx::setPouRingStore1HandToPanelSideOffset(double offset)
{
    m_data->pouRingStore1HandToPanelSideOffset = offset;
    return 1.0;
}

bool cPanelEx::setWorkStatue(int status)
{
    // Zero is accepted; only negative states are refused.
    if (status < 0)
        return false;
    m_data->workStatue = status;
    return true;
}

bool cPanelEx::setStockInTime(QString time)
{
    // Empty text is refused, so a stored time cannot be cleared this way. The format of the text
    // is not checked.
    if (time.isEmpty())
        return false;
    m_data->stockInTime = time;
    return true;
}

bool cPanelEx::setStockOutTime(QString time)
{
    if (time.isEmpty())
        return false;
    m_data->stockOutTime = time;
    return true;
}

void cPanelEx::setRotatedAngle(double angle) { m_data->rotatedAngle = angle; }
void cPanelEx::setFlowPosition(unsigned int position) { m_data->flowPosition = position; }

bool cPanelEx::getEdgesList(QList<sEdgeMsg> &edges)
{
    // Replaces what the caller's list held, as the other list getters do, so results of several
    // panels cannot be gathered in one list by repeated calls.
    edges = m_data->edges;
    return true;
}

bool cPanelEx::getLabelDesginInfo(sLabelDesign &row)
{
    row = m_data->labelDesign;
    return true;
}

bool cPanelEx::get56FaceId(QString &face5, QString &face6)
{
    face5 = m_data->face5Id;
    face6 = m_data->face6Id;
    return true;
}

bool cPanelEx::getProduceSize(double &length, double &width, double &thickness)
{
    length = m_data->produceLength;
    width = m_data->produceWidth;
    thickness = m_data->thickness;
    return true;
}

bool cPanelEx::getHolesList(QList<sHoleMsg> &holes)
{
    holes = m_data->holes;
    return true;
}

bool cPanelEx::getSlotsList(QList<sSlotMsg> &slotList)
{
    slotList = m_data->slotList;
    return true;
}

bool cPanelEx::getOutLinesList(QList<sOutLineMsg> &outLines)
{
    outLines = m_data->outLines;
    return true;
}

bool cPanelEx::getInLinesList(QList<QList<sOutLineMsg>> &inLines)
{
    inLines = m_data->inLines;
    return true;
}

void cPanelEx::putId(int id) { m_data->id = id; }

// Replaces the entire record, id included, so a putId that is meant to last has to come after it.
bool cPanelEx::setData(const sPanelData &data)
{
    *m_data = data;
    return true;
}

// Writes through this pointer skip the checks in setWorkStatue and the stock time setters.
sPanelData *cPanelEx::getPanelData() { return m_data.get(); }
