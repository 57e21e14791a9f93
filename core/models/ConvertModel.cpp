/*
 * Writes cabinet records to an XML file. Each record type has a function that makes one BaseModel
 * element, and these nest as the records do: a cabinet holds panels and metals, and a panel holds
 * holes, slots and routers. Only records with a dictionary can be refused, so their functions
 * return a bool, and a refusal travels up through cabinet to ComAPI_SaveNestingModelToXML, which
 * then writes nothing. The helpers fixed, dom, word, digit and integer settle how each value is
 * spelled.
 */
#include "ConvertModel.h"

#include "BaseFolder.h"
#include "BaseModel.h"
#include "XmlStream.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcNesting, "velmor.core.nesting")

using PRODENTITY::BaseModel;

namespace {

// Value forms of the format: two decimals; the DOM's own text of a double; words or
// digits for flags, fixed per attribute.
QString fixed(double v)
{
    // Rounds to two decimals and pads with zeros, so 12.5 becomes "12.50". QString::number ignores
    // the locale, which keeps the point as decimal sign on any system.
    return QString::number(v, 'f', 2);
}

QString dom(double v)
{
    // 17 significant digits are enough to read the same double back, at the price of longer text:
    // 0.1 becomes "0.10000000000000001", while 18 stays "18".
    return QString::number(v, 'g', 17);
}

QString word(bool v)
{
    // The choice between word and digit belongs to the attribute in its element, not to its name:
    // m_bMachining is a word in MHole but a digit in MSlot and MRouter.
    return v ? QStringLiteral("true") : QStringLiteral("false");
}

QString digit(bool v)
{
    return v ? QStringLiteral("1") : QStringLiteral("0");
}

QString integer(qint32 v)
{
    return QString::number(v);
}

// Attribute names of BaseModel are case-insensitive, and an element whose only attribute
// bears its own name is written as text: such dictionaries cannot be kept and are refused.
bool dictionaryElement(const QString &name, const QMap<QString, QString> &entries, BaseModel &out)
{
    // Starts from a new element, so whatever the caller had in out is gone even when the result is
    // false.
    out = BaseModel(name);
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        // An entry named like the element would be the self-named attribute that is written as
        // text, so it is refused before it is set.
        if (it.key().compare(name, Qt::CaseInsensitive) == 0)
            return false;
        out.SetProperty(it.key(), it.value());
    }
    // QMap keeps "Color" and "color" apart, but BaseModel holds them as one attribute. Two entries
    // then leave one key, the counts differ and the loss shows up here.
    return out.Keys().size() == entries.size();
}

BaseModel point(const QString &name, const KeltraPoint &p)
{
    // The caller names the element, since the same three attributes serve as m_ptCenter,
    // m_ptStart, m_ptEnd and KeltraPoint.
    BaseModel e(name);
    e.SetProperty(QStringLiteral("x"), fixed(p.x));
    e.SetProperty(QStringLiteral("y"), fixed(p.y));
    e.SetProperty(QStringLiteral("angle"), fixed(p.angle));
    return e;
}

BaseModel hole(const MHole &h)
{
    // Serves the circle list as well as the four side lists of a panel. Depth and diameter keep
    // full precision, while the centre is rounded to two decimals by point.
    BaseModel e(QStringLiteral("MHole"));
    e.SetProperty(QStringLiteral("m_Id"), h.m_Id);
    e.SetProperty(QStringLiteral("m_dDeep"), dom(h.m_dDeep));
    e.SetProperty(QStringLiteral("m_eType"), integer(h.m_eType));
    e.SetProperty(QStringLiteral("m_dDiameter"), dom(h.m_dDiameter));
    e.SetProperty(QStringLiteral("m_bMachining"), word(h.m_bMachining));
    e.SetProperty(QStringLiteral("m_nKnifeNo"), integer(h.m_nKnifeNo));
    e.SetProperty(QStringLiteral("m_nMachiningType"), integer(h.m_nMachiningType));
    e.AddChild(point(QStringLiteral("m_ptCenter"), h.m_ptCenter));
    return e;
}

BaseModel slot(const MSlot &s)
{
    // The flags are mixed here: m_bBack is a word, the other two are digits. Changing one to match
    // its neighbours changes the file format.
    BaseModel e(QStringLiteral("MSlot"));
    e.SetProperty(QStringLiteral("m_Id"), s.m_Id);
    e.SetProperty(QStringLiteral("m_dDeep"), dom(s.m_dDeep));
    e.SetProperty(QStringLiteral("m_bBack"), word(s.m_bBack));
    e.SetProperty(QStringLiteral("m_IsThrough"), digit(s.m_IsThrough));
    e.SetProperty(QStringLiteral("m_bMachining"), digit(s.m_bMachining));
    e.SetProperty(QStringLiteral("m_dWidth"), dom(s.m_dWidth));
    e.SetProperty(QStringLiteral("m_eType"), integer(s.m_eType));
    e.SetProperty(QStringLiteral("m_nKnifeNo"), integer(s.m_nKnifeNo));
    e.SetProperty(QStringLiteral("m_nMachiningType"), integer(s.m_nMachiningType));
    e.AddChild(point(QStringLiteral("m_ptStart"), s.m_ptStart));
    e.AddChild(point(QStringLiteral("m_ptEnd"), s.m_ptEnd));
    return e;
}

BaseModel router(const MRouter &r)
{
    BaseModel e(QStringLiteral("MRouter"));
    e.SetProperty(QStringLiteral("m_Id"), r.m_Id);
    e.SetProperty(QStringLiteral("m_dDeep"), dom(r.m_dDeep));
    // The width has two decimals here, but full precision in MSlot.
    e.SetProperty(QStringLiteral("m_dWidth"), fixed(r.m_dWidth));
    e.SetProperty(QStringLiteral("m_tooloffset"), integer(r.m_tooloffset));
    e.SetProperty(QStringLiteral("m_bMachining"), digit(r.m_bMachining));
    e.SetProperty(QStringLiteral("m_nFaceID"), integer(r.m_nFaceID));
    e.SetProperty(QStringLiteral("m_bIsOtherSide"), digit(r.m_bIsOtherSide));
    e.SetProperty(QStringLiteral("m_bPocket"), digit(r.m_bPocket));
    e.SetProperty(QStringLiteral("m_nType"), integer(r.m_nType));
    e.SetProperty(QStringLiteral("m_nToolNo"), integer(r.m_nToolNo));
    // The points keep their order in the vector, and null ones are left out. The list is filled
    // before it is attached, so the result does not depend on whether AddChild copies; an empty
    // list still gives an m_ptList element.
    BaseModel points(QStringLiteral("m_ptList"));
    for (const KeltraPoint *p : r.m_ptList) {
        if (p)
            points.AddChild(point(QStringLiteral("KeltraPoint"), *p));
    }
    e.AddChild(points);
    return e;
}

// One list element with an element per record; null entries are skipped.
template<typename Record>
BaseModel listElement(const QString &name, const std::vector<Record *> &records, BaseModel (*make)(const Record &))
{
    // make returns the element itself and has no way to fail, which suits hole, slot and router.
    // Panels and metals can be refused, so cabinet loops over them itself. The list element is
    // returned even when it has no children.
    BaseModel list(name);
    for (const Record *r : records) {
        if (r)
            list.AddChild(make(*r));
    }
    return list;
}

bool panel(const MPanel &p, BaseModel &e)
{
    // On false, e holds the attributes but not the children, so the caller must discard it.
    e = BaseModel(QStringLiteral("MPanel"));
    e.SetProperty(QStringLiteral("m_Id"), p.m_Id);
    e.SetProperty(QStringLiteral("m_Uid"), p.m_Uid);
    e.SetProperty(QStringLiteral("m_sMaterial"), p.m_sMaterial);
    e.SetProperty(QStringLiteral("m_dActualLength"), fixed(p.m_dActualLength));
    e.SetProperty(QStringLiteral("m_dActualWidth"), fixed(p.m_dActualWidth));
    e.SetProperty(QStringLiteral("m_eStripeType"), integer(p.m_eStripeType));
    e.SetProperty(QStringLiteral("m_nCount"), integer(p.m_nCount));
    e.SetProperty(QStringLiteral("m_szName"), p.m_szName);
    e.SetProperty(QStringLiteral("m_dThickness"), fixed(p.m_dThickness));
    e.SetProperty(QStringLiteral("m_dLeftEdge"), fixed(p.m_dLeftEdge));
    e.SetProperty(QStringLiteral("m_dRightEdge"), fixed(p.m_dRightEdge));
    e.SetProperty(QStringLiteral("m_dFrontEdge"), fixed(p.m_dFrontEdge));
    e.SetProperty(QStringLiteral("m_dBackEdge"), fixed(p.m_dBackEdge));
    e.SetProperty(QStringLiteral("m_nID"), p.m_nID);
    e.SetProperty(QStringLiteral("m_szBarCode"), p.m_szBarCode);
    e.SetProperty(QStringLiteral("m_szBarCodeB"), p.m_szBarCodeB);
    e.SetProperty(QStringLiteral("m_szCategory"), p.m_szCategory);

    // The dictionary is checked before the record lists are built, so a refused panel costs no
    // further work.
    BaseModel dictionary;
    if (!dictionaryElement(QStringLiteral("m_mapPanelDictionry"), p.m_mapPanelDictionry, dictionary))
        return false;
    e.AddChild(dictionary);
    // The element name alone tells the hole lists apart, because their entries are all MHole
    // elements. A list passed under the wrong name would still look valid.
    e.AddChild(listElement(QStringLiteral("m_listCircle"), p.m_listCircle, &hole));
    e.AddChild(listElement(QStringLiteral("m_listSlot"), p.m_listSlot, &slot));
    e.AddChild(listElement(QStringLiteral("m_listLeftHole"), p.m_listLeftHole, &hole));
    e.AddChild(listElement(QStringLiteral("m_listRightHole"), p.m_listRightHole, &hole));
    e.AddChild(listElement(QStringLiteral("m_listTopHole"), p.m_listTopHole, &hole));
    e.AddChild(listElement(QStringLiteral("m_listBottomHole"), p.m_listBottomHole, &hole));
    e.AddChild(listElement(QStringLiteral("m_listRouter"), p.m_listRouter, &router));
    return true;
}

bool metal(const MMetal &m, BaseModel &e)
{
    e = BaseModel(QStringLiteral("MMetal"));
    e.SetProperty(QStringLiteral("m_Id"), m.m_Id);
    e.SetProperty(QStringLiteral("m_dMetalLen"), fixed(m.m_dMetalLen));
    e.SetProperty(QStringLiteral("m_dMetalWid"), fixed(m.m_dMetalWid));
    e.SetProperty(QStringLiteral("m_dMetalHei"), fixed(m.m_dMetalHei));
    // Written as a whole number, unlike the three sizes above it.
    e.SetProperty(QStringLiteral("m_dMetalCount"), integer(m.m_dMetalCount));
    BaseModel dictionary;
    // Fails under the same rule as a panel's dictionary and refuses the whole cabinet through the
    // caller.
    if (!dictionaryElement(QStringLiteral("m_mapMetalDictionry"), m.m_mapMetalDictionry, dictionary))
        return false;
    e.AddChild(dictionary);
    return true;
}

bool cabinet(const MCabinet &c, BaseModel &e)
{
    e = BaseModel(QStringLiteral("MCabinet"));
    e.SetProperty(QStringLiteral("m_Id"), c.m_Id);
    e.SetProperty(QStringLiteral("m_Uid"), c.m_Uid);
    // The cabinet's own dictionary comes first, so a bad key there stops the work before any panel
    // is converted.
    BaseModel dictionary;
    if (!dictionaryElement(QStringLiteral("m_mapCabinetDictionry"), c.m_mapCabinetDictionry, dictionary))
        return false;
    e.AddChild(dictionary);

    BaseModel panels(QStringLiteral("m_Panel_list"));
    for (const MPanel *p : c.m_Panel_list) {
        // A new element for each turn keeps one panel's content out of the next. The null test
        // comes first in the condition, so a null panel is neither converted nor added, and it
        // does not count as a failure.
        BaseModel element;
        if (p && !panel(*p, element))
            return false;
        if (p)
            panels.AddChild(element);
    }
    e.AddChild(panels);

    BaseModel metals(QStringLiteral("m_Metal_list"));
    // Metals follow the same pattern as panels: null entries are passed over, and one refused
    // metal refuses the cabinet.
    for (const MMetal *m : c.m_Metal_list) {
        BaseModel element;
        if (m && !metal(*m, element))
            return false;
        if (m)
            metals.AddChild(element);
    }
    e.AddChild(metals);
    return true;
}

} // namespace

QList<QSharedPointer<MCabinet>> ConvertModel::ComAPI_ConvertNestingModel(
    const QList<QSharedPointer<PRODENTITY::CCabinet>> &cabinets)
{
    Q_UNUSED(cabinets)
    // No conversion rule from the entities is defined yet.
    const QList<QSharedPointer<MCabinet>> result;
    ComAPI_SaveNestingModelToXML(result, Velmor::basePath(QStringLiteral("Input_NestingModel.xml")));
    return result;
}

bool ConvertModel::ComAPI_SaveNestingModelToXML(const QList<QSharedPointer<MCabinet>> &cabinets, const QString &path)
{
    // An empty path fails without a log line, unlike the two failures below.
    if (path.isEmpty())
        return false;
    BaseModel root(QStringLiteral("root"));
    for (const QSharedPointer<MCabinet> &c : cabinets) {
        // Null cabinets are skipped and do not make the save fail.
        if (!c)
            continue;
        BaseModel element;
        // One refused cabinet ends the whole save. The file is not touched until the tree is
        // complete, so an earlier file at this path stays as it was.
        if (!cabinet(*c, element)) {
            qCWarning(lcNesting) << "nesting model not written: a dictionary key repeats in other case or names its element:"
                                 << path;
            return false;
        }
        root.AddChild(element);
    }
    // Reached only when each cabinet was converted or skipped as null; an empty list still writes
    // a document with just the root element.
    if (!PRODENTITY::XmlStream::SerializeXml(root, path, true)) {
        qCWarning(lcNesting) << "nesting model could not be written:" << path;
        return false;
    }
    return true;
}
