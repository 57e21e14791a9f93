#pragma once

#include "velmor_translator_export.h"

#include <QHash>
#include <QReadWriteLock>
#include <QString>
#include <QTranslator>

// The process's one translator. Load reads a Qt Linguist translation file (the XML that
// lupdate writes and Linguist edits) at run time; install the object on the application.
class VELMOR_TRANSLATOR_EXPORT VelmorTranslator : public QTranslator
{
    Q_OBJECT
public:
    static VelmorTranslator *getInstance();

    // True when the file was read; a file that does not open or parse gives false and
    // keeps what was loaded before.
    bool Load(const QString &path);

    QString translate(const char *context, const char *sourceText, const char *disambiguation = nullptr,
                      int n = -1) const override;
    bool isEmpty() const override;

    // The reason of the last failed Load.
    QString errorString() const;

private:
    VelmorTranslator();

    mutable QReadWriteLock m_lock;
    QHash<QString, QString> m_texts; // key: context, source and disambiguation
    QString m_error;
};
