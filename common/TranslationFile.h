#pragma once
// The reader of Qt Linguist translation files (the XML that lupdate writes and Linguist
// edits). Header-only, so the translator and the download of a language package use the
// same reader: a package is taken only when the translator can load it.

#include "common/OutsideXml.h"
#include "common/XmlText.h"

#include <QFile>
#include <QHash>
#include <QIODevice>
#include <QString>
#include <QXmlStreamReader>

namespace velmor {

namespace tsdetail {

inline QString keyOf(const QString &context, const QString &source, const QString &disambiguation)
{
    return context + QChar(0) + source + QChar(0) + disambiguation;
}

struct Message
{
    QString source;
    QString comment;
    QString translation;
    bool usable = false;
};

// <message>: <source>, <comment> (the disambiguation) and <translation>; the first numerus
// form stands for a plural translation. Unknown elements are skipped.
inline Message readMessage(QXmlStreamReader &xml)
{
    Message m;
    while (xml.readNextStartElement()) {
        if (xml.name() == QLatin1String("source")) {
            m.source = velmor::readElementTextBounded(xml);
        } else if (xml.name() == QLatin1String("comment")) {
            m.comment = velmor::readElementTextBounded(xml);
        } else if (xml.name() == QLatin1String("translation")) {
            const QStringRef type = xml.attributes().value(QLatin1String("type"));
            const bool dropped = type == QLatin1String("vanished") || type == QLatin1String("obsolete");
            QString text;
            bool numerus = false;
            while (!xml.atEnd()) {
                const QXmlStreamReader::TokenType token = xml.readNext();
                if (token == QXmlStreamReader::Characters && !numerus) {
                    text += xml.text();
                } else if (token == QXmlStreamReader::StartElement) {
                    const QString form = velmor::readElementTextBounded(xml);
                    if (!numerus && (xml.name() == QLatin1String("numerusform") || xml.name() == QLatin1String("lengthvariant"))) {
                        text = form;
                        numerus = true;
                    }
                } else if (token == QXmlStreamReader::EndElement) {
                    break;
                }
            }
            m.translation = text;
            m.usable = !dropped && !text.isEmpty();
        } else {
            xml.skipCurrentElement();
        }
    }
    return m;
}

inline bool readTs(QIODevice *device, QHash<QString, QString> &texts, QString &error)
{
    // Read whole by the one rule for outside XML: a package that declares entities is
    // refused before anything is expanded, and a package is never large.
    const qint64 maxBytes = velmor::SmallXmlBounds.maxBytes;
    if (!device->isSequential() && device->size() > maxBytes) {
        error = velmor::xmlTooLargeText(maxBytes);
        return false;
    }
    QXmlStreamReader xml;
    velmor::addXmlData(xml, device->isSequential() ? device->read(maxBytes + 1) : device->readAll(), velmor::SmallXmlBounds);
    if (!xml.readNextStartElement() || xml.name() != QLatin1String("TS")) {
        error = xml.hasError() ? xml.errorString() : QStringLiteral("not a translation file (no TS element)");
        return false;
    }
    while (xml.readNextStartElement()) {
        if (xml.name() != QLatin1String("context")) {
            xml.skipCurrentElement();
            continue;
        }
        QString context;
        while (xml.readNextStartElement()) {
            if (xml.name() == QLatin1String("name")) {
                context = velmor::readElementTextBounded(xml);
            } else if (xml.name() == QLatin1String("message")) {
                const Message m = readMessage(xml);
                if (m.usable)
                    texts.insert(keyOf(context, m.source, m.comment), m.translation);
            } else {
                xml.skipCurrentElement();
            }
        }
    }
    if (xml.hasError()) {
        // The rule's refusal names its line itself.
        error = xml.error() == QXmlStreamReader::CustomError
            ? xml.errorString()
            : QStringLiteral("line %1: %2").arg(xml.lineNumber()).arg(xml.errorString());
        return false;
    }
    return true;
}

} // namespace tsdetail

// Key of a text in the table readTranslationFile fills.
inline QString translationKey(const QString &context, const QString &source, const QString &disambiguation)
{
    return tsdetail::keyOf(context, source, disambiguation);
}

// Reads a translation file into `texts`; false with `error` set when it is not one.
inline bool readTranslationFile(QIODevice *device, QHash<QString, QString> &texts, QString &error)
{
    return tsdetail::readTs(device, texts, error);
}

inline bool readTranslationFile(const QString &path, QHash<QString, QString> &texts, QString &error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = file.errorString();
        return false;
    }
    return tsdetail::readTs(&file, texts, error);
}

} // namespace velmor
