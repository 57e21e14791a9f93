/*
 * Answers Qt's translation lookups from a table read out of a translation file at run time. Load
 * parses into a local table without holding the lock and takes the write lock just to publish the
 * result, so lookups in other threads do not wait for the parsing. The readers share the read
 * lock.
 */
#include "VelmorTranslator.h"

#include "common/TranslationFile.h"

#include <QFile>
#include <QLoggingCategory>
#include <QXmlStreamReader>

Q_LOGGING_CATEGORY(lcTranslator, "velmor.translator")


VelmorTranslator::VelmorTranslator() = default;

VelmorTranslator *VelmorTranslator::getInstance()
{
    static VelmorTranslator translator;
    return &translator;
}

bool VelmorTranslator::Load(const QString &path)
{
    QFile file(path);
    QString error;
    QHash<QString, QString> texts;
    bool ok = false;
    if (!file.open(QIODevice::ReadOnly))
        error = file.errorString();
    else
        ok = velmor::readTranslationFile(&file, texts, error);

    QWriteLocker lock(&m_lock);
    if (!ok) {
        m_error = error;
        qCWarning(lcTranslator).noquote() << "cannot load translation" << path << ":" << error;
        return false;
    }
    // The old table moves into the local variable, which is destroyed after the lock is released,
    // so freeing it does not hold up readers.
    m_texts.swap(texts);
    m_error.clear();
    return true;
}

QString VelmorTranslator::translate(const char *context, const char *sourceText, const char *disambiguation, int) const
{
    if (!sourceText)
        return QString();
    // A null context or disambiguation becomes an empty string here, so null and "" find the same
    // entry.
    const QString ctx = QString::fromUtf8(context);
    const QString source = QString::fromUtf8(sourceText);
    const QString comment = QString::fromUtf8(disambiguation);
    QReadLocker lock(&m_lock);
    QString text = m_texts.value(velmor::translationKey(ctx, source, comment));
    // As Qt's own translator: a text with a disambiguation falls back to the plain entry.
    if (text.isEmpty() && !comment.isEmpty())
        text = m_texts.value(velmor::translationKey(ctx, source, QString()));
    return text;
}

bool VelmorTranslator::isEmpty() const
{
    QReadLocker lock(&m_lock);
    return m_texts.isEmpty();
}

QString VelmorTranslator::errorString() const
{
    QReadLocker lock(&m_lock);
    return m_error;
}
