#include "ImportExcelFile.h"

#include "XmlStream.h"
#include "common/BaseFolder.h"
#include "common/TextDecoding.h"
#include "common/LogText.h"

#include <xlsxdocument.h>

#include <functional>

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QLoggingCategory>
#include <QObject>
#include <QTime>
#include <QUuid>

Q_LOGGING_CATEGORY(lcCuttingList, "velmor.station.cuttinglist")

using namespace PRODENTITY;

namespace {

constexpr int MaxSeparators = 1001;
// A text list is held whole while it is split: a 50 MB list of short values took 15 s and
// 1.4 GB. A list of 20,000 parts is under 4 MB; the values are bounded as the workbook
// reader bounds its cells.
constexpr qint64 MaxListBytes = 16LL * 1024 * 1024;
constexpr qint64 MaxListValues = 1000000;

enum class Field {
    Length, Width, Thickness, Quantity, Colour, PanelId, PartName, Cabinet, OrderNo, Style, Type,
    OrderName, Customer, Address, Phone, Unknown
};

Field fieldOf(const QString &title)
{
    static const struct { const char *title; Field field; } table[] = {
        {QT_TRANSLATE_NOOP("CImportExcelFile", "长度"), Field::Length},
        {QT_TRANSLATE_NOOP("CImportExcelFile", "宽度"), Field::Width},
        {QT_TRANSLATE_NOOP("CImportExcelFile", "厚度"), Field::Thickness},
        {QT_TRANSLATE_NOOP("CImportExcelFile", "数量"), Field::Quantity},
        {QT_TRANSLATE_NOOP("CImportExcelFile", "颜色"), Field::Colour},
        {QT_TRANSLATE_NOOP("CImportExcelFile", "板件ID"), Field::PanelId},
        {QT_TRANSLATE_NOOP("CImportExcelFile", "部件名称"), Field::PartName},
        {QT_TRANSLATE_NOOP("CImportExcelFile", "所属柜"), Field::Cabinet},
        {QT_TRANSLATE_NOOP("CImportExcelFile", "订单编号"), Field::OrderNo},
        {QT_TRANSLATE_NOOP("CImportExcelFile", "规格(五金)"), Field::Style},
        {QT_TRANSLATE_NOOP("CImportExcelFile", "类型"), Field::Type},
        {QT_TRANSLATE_NOOP("CImportExcelFile", "订单名称"), Field::OrderName},
        {QT_TRANSLATE_NOOP("CImportExcelFile", "客户名称"), Field::Customer},
        {QT_TRANSLATE_NOOP("CImportExcelFile", "客户地址"), Field::Address},
        {QT_TRANSLATE_NOOP("CImportExcelFile", "客户电话"), Field::Phone},
    };
    for (const auto &entry : table) {
        if (title == QCoreApplication::translate("CImportExcelFile", entry.title))
            return entry.field;
    }
    return Field::Unknown;
}

struct PartFields
{
    double length = 0;
    double width = 0;
    double thickness = 0;
    int quantity = 0;
    QString colour, panelId, partName, cabinet, orderNo, style, type;
};

struct OrderFields
{
    QString orderName, customer, address, phone;
};

double number(const QString &text)
{
    bool ok = false;
    const double v = text.toDouble(&ok);
    return ok ? v : 0.0;
}

int integer(const QString &text)
{
    bool ok = false;
    const int v = text.toInt(&ok);
    return ok ? v : 0;
}

void keepFirst(QString &field, const QString &value)
{
    if (field.isEmpty())
        field = value;
}

// Sets one field; order-level fields keep the first non-empty value of the file.
void setField(Field field, const QString &value, PartFields &part, OrderFields &order)
{
    switch (field) {
    case Field::Length: part.length = number(value); break;
    case Field::Width: part.width = number(value); break;
    case Field::Thickness: part.thickness = number(value); break;
    case Field::Quantity: part.quantity = integer(value); break;
    case Field::Colour: part.colour = value; break;
    case Field::PanelId: part.panelId = value; break;
    case Field::PartName: part.partName = value; break;
    case Field::Cabinet: part.cabinet = value; break;
    case Field::OrderNo: part.orderNo = value; break;
    case Field::Style: part.style = value; break;
    case Field::Type: part.type = value; break;
    case Field::OrderName: keepFirst(order.orderName, value); break;
    case Field::Customer: keepFirst(order.customer, value); break;
    case Field::Address: keepFirst(order.address, value); break;
    case Field::Phone: keepFirst(order.phone, value); break;
    case Field::Unknown: break;
    }
}

// CSV: a field that starts with a quote runs to its closing quote ("" is a quote), so
// a value holding a comma stays one value.
QStringList splitQuoted(const QString &line, QChar separator)
{
    QStringList values;
    int i = 0;
    const int n = line.size();
    while (i <= n) {
        // As splitLine: past the last separator read, the rest of the line is one value.
        if (values.size() == MaxSeparators) {
            values.append(line.mid(i));
            break;
        }
        QString value;
        if (i < n && line.at(i) == QLatin1Char('"')) {
            ++i;
            while (i < n) {
                if (line.at(i) == QLatin1Char('"')) {
                    if (i + 1 < n && line.at(i + 1) == QLatin1Char('"')) {
                        value += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                value += line.at(i++);
            }
            // Anything between the closing quote and the separator belongs to the value.
            while (i < n && line.at(i) != separator)
                value += line.at(i++);
        } else {
            while (i < n && line.at(i) != separator)
                value += line.at(i++);
        }
        if (i >= n) {
            if (!value.isEmpty() || (n > 0 && line.at(n - 1) == QLatin1Char('"')))
                values.append(value);
            break;
        }
        values.append(value);
        ++i; // the separator
        if (i == n)
            break; // a separator at the very end adds no empty value
    }
    return values;
}

// Where each line of `text` begins and ends: CR LF, LF and a lone CR (a spreadsheet's
// "CSV (Macintosh)") each end a line. A line end at the very end adds no empty line.
template<typename Text, typename Piece>
QVector<Piece> splitLines(const Text &text, const std::function<Piece(int, int)> &piece)
{
    QVector<Piece> lines;
    int start = 0;
    const int n = int(text.size());
    for (int i = 0; i < n; ++i) {
        const auto c = text.at(i);
        if (c != '\n' && c != '\r')
            continue;
        lines.append(piece(start, i - start));
        if (c == '\r' && i + 1 < n && text.at(i + 1) == '\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines.append(piece(start, n - start));
    return lines;
}

// Lines of a text cutting list, all in the file's one encoding, decided on the whole file:
// UTF-8 when it has a UTF-8 mark or all of it is valid UTF-8, GB18030 (the stations' code
// page) otherwise: a GB18030 line can happen to be valid UTF-8 on its own. Damaged UTF-8
// (a character cut in half, a stray byte) fails the whole list with the line of its first
// fault, as does a line that does not decode by that rule: decoding it another way turned
// its part into a garbled cabinet. Line end bytes never occur inside a GB18030 or UTF-8
// character, so the bytes split safely; a file with a UTF-16 or UTF-32 mark is decoded
// whole, and a sequence it cannot hold (a lone surrogate) names its line as well.
bool decodedLines(const QByteArray &bytes, QStringList *lines, int *badLine)
{
    lines->clear();
    int markLength = 0;
    QTextCodec *marked = velmor::codecByByteOrderMark(bytes, &markLength);
    if (marked && marked->mibEnum() != 106) { // 106: UTF-8
        QString text;
        const qsizetype fault = velmor::wideDecodingFault(marked, bytes, markLength, &text);
        if (fault >= 0) {
            *badLine = velmor::lineOfOffset(bytes, fault);
            return false;
        }
        *lines = splitLines<QString, QString>(text, [&text](int at, int length) {
                     return text.mid(at, length);
                 }).toList();
        return true;
    }
    const qsizetype damaged = velmor::damagedUtf8Offset(bytes);
    if (damaged >= 0) {
        *badLine = velmor::lineOfOffset(bytes, damaged);
        return false;
    }
    const QByteArray body = QByteArray::fromRawData(bytes.constData() + markLength, bytes.size() - markLength);
    const QVector<QByteArray> raw = splitLines<QByteArray, QByteArray>(
        body, [&body](int at, int length) { return body.mid(at, length); });
    const bool utf8 = marked != nullptr || velmor::isValidUtf8(body);
    lines->reserve(raw.size());
    for (int i = 0; i < raw.size(); ++i) {
        QString text;
        if (utf8) {
            text = QString::fromUtf8(raw.at(i));
        } else if (!velmor::decodeGb18030Exactly(raw.at(i), &text)) {
            *badLine = i + 1;
            lines->clear();
            return false;
        }
        lines->append(text);
    }
    return true;
}

// Where a CSV record stands at the end of each of its lines, by the reading of
// splitQuoted; kept from line to line, so that a value over many lines is read once.
class QuoteScan
{
public:
    explicit QuoteScan(QChar separator)
        : m_separator(separator)
    {
    }

    // Reads one more line of the record; true when the record ends inside a quoted value.
    bool openAfter(const QString &line)
    {
        const int n = line.size();
        for (int i = 0; i < n; ++i) {
            const QChar c = line.at(i);
            switch (m_state) {
            case FieldStart:
                m_state = c == QLatin1Char('"') ? Quoted : c == m_separator ? FieldStart : Plain;
                break;
            case Quoted:
                if (c == QLatin1Char('"')) {
                    if (i + 1 < n && line.at(i + 1) == QLatin1Char('"'))
                        ++i; // a quote inside the value
                    else
                        m_state = Plain; // up to the separator the rest belongs to the value
                }
                break;
            case Plain:
                if (c == m_separator)
                    m_state = FieldStart;
                break;
            }
        }
        if (m_state == Quoted)
            return true;
        m_state = FieldStart;
        return false;
    }

private:
    enum State { FieldStart, Quoted, Plain };
    QChar m_separator;
    State m_state = FieldStart;
};

// Why a workbook was refused, as the station says it.
QString refusalText(QXlsx::Document::ReadError error)
{
    using ReadError = QXlsx::Document::ReadError;
    switch (error) {
    case ReadError::TooManyBytes:
        return QCoreApplication::translate("CImportExcelFile", "表格解压后超过48 MB，超出了下料单的大小");
    case ReadError::TooManyRecords:
        return QCoreApplication::translate("CImportExcelFile", "表格的单元格、字符串和格式超过100万个，超出了下料单的大小");
    case ReadError::CellTooLong:
        return QCoreApplication::translate("CImportExcelFile", "表格中有单元格超过32767个字符");
    case ReadError::Malformed:
        return QCoreApplication::translate("CImportExcelFile", "Excel文件已损坏或格式错误，无法读取");
    case ReadError::NotWorkbook:
    case ReadError::None:
        break;
    }
    return QCoreApplication::translate("CImportExcelFile", "不是可读的Excel文件");
}

} // namespace

bool CImportExcelFile::readExcelFile(const QString &path, int columnCount)
{
    m_rows.clear();
    m_error.clear();
    QXlsx::Document xlsx(path);
    if (!xlsx.isLoadPackage() || !xlsx.selectSheet(0)) {
        qCDebug(lcCuttingList).noquote() << QStringLiteral("EXCEL文件 %1 打开失败").arg(path);
        qCDebug(lcCuttingList).noquote() << xlsx.errorString();
        // Only a file that does not open may be held by another program; a refused one says
        // why, in the station's words (the details are in the log).
        QFile probe(path);
        if (probe.open(QIODevice::ReadOnly))
            m_error = refusalText(xlsx.readError());
        return false;
    }
    // Walk the cells present, up to the last column read. A row is as long as its own
    // last value in them: a value or styled blank at the sheet's far right must not make
    // every row sixteen thousand cells wide. The missing columns of a short row read as
    // empty. A row with cells but no value still counts, as the start row of the column
    // settings counts it.
    const QVector<QXlsx::CellLocation> cells = xlsx.getFullCells(nullptr, nullptr);
    int i = 0;
    while (i < cells.size()) {
        const int r = cells.at(i).row;
        QStringList row;
        for (; i < cells.size() && cells.at(i).row == r; ++i) {
            const QXlsx::CellLocation &at = cells.at(i);
            const QXlsx::Cell *cell = at.cell;
            if (!cell->value().isValid() || at.col > columnCount)
                continue;
            while (row.size() < at.col - 1)
                row.append(QString());
            if (cell->isDateTime()) {
                const QDateTime when = cell->dateTime();
                row.append(when.date().year() == 1899 ? QString()
                                                      : when.toString(QStringLiteral("yyyy/MM/dd hh:mm")));
            } else {
                row.append(cell->value().toString());
            }
        }
        m_rows.append(row);
    }
    return true;
}

bool CImportExcelFile::readTextFile(const QString &path, int columnCount)
{
    m_rows.clear();
    m_error.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QChar separator;
    if (path.endsWith(QLatin1String("csv"), Qt::CaseInsensitive))
        separator = QLatin1Char(',');
    else if (path.endsWith(QLatin1String("pnx"), Qt::CaseInsensitive))
        separator = QLatin1Char(';');
    else
        return true; // other files give no rows

    if (file.size() > MaxListBytes) {
        m_error = QCoreApplication::translate("CImportExcelFile", "文件超过16 MB，超出了下料单的大小");
        return false;
    }
    QStringList lines;
    int badLine = 0;
    if (!decodedLines(file.readAll(), &lines, &badLine)) {
        m_error = QCoreApplication::translate("CImportExcelFile", "第%1行的文字编码无法识别").arg(badLine);
        m_rows.clear();
        return false;
    }
    const bool csv = separator == QLatin1Char(',');
    QuoteScan scan(separator);
    QStringList record; // the lines of a CSV record whose quoted value runs over line breaks
    int recordLine = 0;
    qint64 values = 0;
    // Counts the row just kept, an empty one as one value; false past the bound.
    const auto kept = [&] {
        cutRow(columnCount);
        values += qMax(1, int(m_rows.last().size()));
        if (values <= MaxListValues)
            return true;
        m_error = QCoreApplication::translate("CImportExcelFile", "文件的值超过100万个，超出了下料单的大小");
        m_rows.clear();
        return false;
    };
    for (int i = 0; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        if (!csv) {
            splitLine(line, separator);
            if (!kept())
                return false;
            continue;
        }
        // A quoted CSV value runs to its closing quote, across line breaks, but not past
        // the end of the file: that swallowed every later part into one value.
        if (record.isEmpty())
            recordLine = i + 1;
        record.append(line);
        if (scan.openAfter(line)) {
            if (i + 1 == lines.size()) {
                m_error = QCoreApplication::translate("CImportExcelFile", "第%1行的引号直到文件结尾都没有结束")
                              .arg(recordLine);
                m_rows.clear();
                return false;
            }
            continue;
        }
        const QString whole = record.size() == 1 ? record.first() : record.join(QLatin1Char('\n'));
        record.clear();
        if (whole.contains(QLatin1Char('"')))
            m_rows.append(splitQuoted(whole, separator));
        else
            splitLine(whole, separator);
        if (!kept())
            return false;
    }
    return true;
}

void CImportExcelFile::cutRow(int columnCount)
{
    if (!m_rows.isEmpty() && m_rows.last().size() > columnCount)
        m_rows.last().erase(m_rows.last().begin() + columnCount, m_rows.last().end());
}

void CImportExcelFile::splitLine(const QString &line, QChar separator)
{
    QStringList values;
    int start = 0;
    for (int cuts = 0; cuts < MaxSeparators; ++cuts) {
        const int at = line.indexOf(separator, start);
        if (at < 0)
            break;
        values.append(line.mid(start, at - start));
        start = at + 1;
    }
    if (start < line.size())
        values.append(line.mid(start));
    m_rows.append(values);
}

bool CImportExcelFile::checkField(const QString &field, const QString &enabled, const QString &columnText,
                                  int *column, QString *error)
{
    *column = -1;
    if (enabled.trimmed() != QLatin1String("2"))
        return true;
    bool ok = false;
    const int number = columnText.trimmed().toInt(&ok);
    if (!ok || number <= 0) {
        *error = QCoreApplication::translate("CImportExcelFile", "配置文件ExcelConfig.xml中字段[%1]的列[%2]无效")
                     .arg(field, columnText);
        return false;
    }
    *column = number - 1;
    return true;
}

bool CImportExcelFile::loadConfig(QMap<int, QString> &columns)
{
    const QString path = velmor::baseSubFolder(QStringLiteral("Config")) + QStringLiteral("/ExcelConfig.xml");
    if (!QFile::exists(path)) {
        qCDebug(lcCuttingList).noquote() << QStringLiteral("配置文件ExcelConfig.xml不存在,请检查！");
        return false;
    }
    BaseModel root = XmlStream::DeserializeXml(path);
    if (root.get_Name().isEmpty()) {
        qCWarning(lcCuttingList).noquote() << QStringLiteral("配置文件ExcelConfig.xml无法读取: %1").arg(path);
        return false;
    }
    QMap<int, QString> found;
    QMap<QString, QString> defaults;
    int startRow = 0;
    for (BaseModel &child : root.ChildNodes()) {
        if (child.get_Name() == QLatin1String("ImportFile")) {
            const QString field = child.GetProperty(QStringLiteral("FieldName"));
            const QString enabled = child.GetProperty(QStringLiteral("Enabled"));
            int column = -1;
            QString error;
            if (!checkField(field, enabled, child.GetProperty(QStringLiteral("FieldColum")), &column, &error)) {
                qCWarning(lcCuttingList).noquote() << velmor::forLog(error, velmor::logMessageChars);
                return false;
            }
            if (column >= 0) {
                found[column] = field;
            } else {
                defaults[field] = child.GetProperty(QStringLiteral("DefaultValue"));
            }
        } else if (child.get_Name() == QLatin1String("RowConfig")) {
            startRow = child.GetProperty(QStringLiteral("StartRow")).trimmed().toInt();
        }
    }
    columns = found;
    m_defaults = defaults;
    m_startRow = startRow;
    return true;
}

QList<QSharedPointer<CCabinet>> CImportExcelFile::rowsToCabinets(const QMap<int, QString> &columns)
{
    // What every row starts from: the defaults of the fields not read from a column.
    PartFields base;
    base.orderNo = QTime::currentTime().toString(QStringLiteral("hh:mm:ss"));
    OrderFields order;
    for (auto it = m_defaults.cbegin(); it != m_defaults.cend(); ++it)
        setField(fieldOf(it.key()), it.value(), base, order);
    qCDebug(lcCuttingList).noquote() << QStringList(columns.values()).join(QLatin1Char(','));

    const QString panelType = QCoreApplication::translate("CImportExcelFile", "板件");
    const QString hardwareType = QCoreApplication::translate("CImportExcelFile", "五金");
    QMap<QString, QSharedPointer<CCabinet>> byName;
    QHash<QString, QString> orderOfCabinet;
    // A workbook's shared string is one text in every cell that uses it: trimmed once, it
    // stays one text in every part, not a copy per row (a long name in 20,000 rows took
    // gigabytes). Keyed by the text's storage, which the rows hold while this runs.
    QHash<const QChar *, QString> trimmedTexts;
    const auto trimmed = [&trimmedTexts](const QString &text) {
        if (text.isEmpty() || (!text.front().isSpace() && !text.back().isSpace()))
            return text;
        auto it = trimmedTexts.constFind(text.constData());
        if (it == trimmedTexts.constEnd())
            it = trimmedTexts.insert(text.constData(), text.trimmed());
        return *it;
    };
    const int first = m_startRow < 2 ? 0 : m_startRow - 1;
    for (int r = first; r < m_rows.size(); ++r) {
        const QStringList &row = m_rows.at(r);
        // Nothing carries over from the previous row.
        PartFields part = base;
        bool orderNoRead = false;
        for (auto it = columns.cbegin(); it != columns.cend(); ++it) {
            const Field field = fieldOf(it.value());
            QString value;
            if (it.key() >= row.size()) {
                qCDebug(lcCuttingList).noquote()
                    << QStringLiteral("配置的列:%1大于数据表格的总列数:%2").arg(it.key() + 1).arg(row.size());
                // The missing values read as empty.
                for (; it != columns.cend(); ++it)
                    setField(fieldOf(it.value()), QString(), part, order);
                break;
            }
            value = trimmed(row.at(it.key()));
            setField(field, value, part, order);
            if (field == Field::OrderNo)
                orderNoRead = true;
        }
        if (orderNoRead && !part.cabinet.isEmpty())
            orderOfCabinet.insert(part.cabinet, part.orderNo);

        if (part.cabinet.isEmpty()) {
            qCDebug(lcCuttingList).noquote() << QStringLiteral("文件格式错误，柜体名称为空,行号:%1;").arg(r + 1);
            continue;
        }
        QSharedPointer<CCabinet> cabinet = byName.value(part.cabinet);
        if (cabinet) {
            const QString orderNo = orderOfCabinet.value(part.cabinet);
            if (!orderNo.isEmpty())
                cabinet->set_OrderNo(orderNo);
        } else {
            cabinet = QSharedPointer<CCabinet>::create();
            cabinet->set_Name(part.cabinet);
            cabinet->set_Uid(QUuid::createUuid().toString(QUuid::Id128));
            byName.insert(part.cabinet, cabinet);
        }
        if (cabinet->get_OrderNo().isEmpty())
            cabinet->set_OrderNo(part.orderNo);
        if (cabinet->get_OrderName().isEmpty())
            cabinet->set_OrderName(order.orderName);
        if (cabinet->get_CustomAddress().isEmpty())
            cabinet->set_CustomAddress(order.address);
        if (cabinet->get_Customer().isEmpty())
            cabinet->set_Customer(order.customer);
        if (cabinet->get_Tel().isEmpty())
            cabinet->set_Tel(order.phone);

        if (part.type == panelType) {
            auto panel = QSharedPointer<CPanel>::create();
            panel->set_Length(part.length);
            panel->set_Width(part.width);
            panel->set_Thickness(part.thickness);
            panel->set_PartNumber(QString::number(part.quantity));
            panel->set_Material(part.colour);
            panel->set_ID(part.panelId);
            panel->set_Name(part.partName);
            panel->set_CabinetName(part.cabinet);
            panel->set_OrderNo(part.orderNo);
            panel->set_Category(QStringLiteral("Board"));
            cabinet->AddPanels(panel);
        } else if (part.type == hardwareType) {
            auto metal = QSharedPointer<CMetal>::create();
            metal->set_Length(part.length);
            metal->set_Width(part.width);
            metal->set_Height(part.thickness);
            metal->set_Num(part.quantity);
            metal->set_Id(part.panelId);
            metal->set_Name(part.partName);
            metal->set_CabinetName(part.cabinet);
            metal->set_OrderNo(part.orderNo);
            metal->set_Style(part.style);
            metal->set_Type(QStringLiteral("hardware"));
            cabinet->AddMetals(metal);
        } else {
            qCDebug(lcCuttingList).noquote()
                << QStringLiteral("文件格式错误，部件类型未定义:%1,行号:%2;").arg(part.type).arg(r + 1);
        }
    }
    return byName.values();
}
