#pragma once
// Outside text (order, part and cabinet names, server messages) in a tool tip. A tool tip
// reads text that looks like markup as markup ("<h1>", "<img src=…>"), so such text is
// escaped inside a paragraph that keeps its spaces and line breaks; other text stays as it is.
// Labels that show outside text are set to Qt::PlainText instead.

#include <QString>
#include <QTextDocument>

namespace velmor {

inline QString plainToolTip(const QString &text)
{
    if (!Qt::mightBeRichText(text))
        return text;
    return QStringLiteral("<p style='white-space:pre-wrap'>") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

} // namespace velmor
