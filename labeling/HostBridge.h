#pragma once
// The label module's side of the host-event bridge: dynamic properties and synchronous
// events on the application object. Kept in its own namespace, apart from the
// station's sendAppEvent, which a host links beside this library.

#include "velmor_labeling_export.h"

#include <QJsonArray>
#include <QString>
#include <QVariant>
#include <QVariantList>

class QObject;

namespace velmor::labeling {

// The property `name` of `object` (the application object when null) as text; empty when
// missing or not convertible.
VELMOR_LABELING_EXPORT QString getAppProperty(const QString &name, QObject *object = nullptr);
// Stores the answer of a host event as "ReturnParams" of `object` (the application when null).
VELMOR_LABELING_EXPORT void setReturnValue(bool value, QObject *object = nullptr);

// Pushes `params` onto "EventParams", sends a plain event of `type` to the application,
// reads "ReturnParams", pops the list, resets "ReturnParams" to 0 and returns what it read.
VELMOR_LABELING_EXPORT QVariant sendAppEventList(int type, const QVariantList &params);

// One per parameter shape the module sends.
VELMOR_LABELING_EXPORT QVariant sendAppEvent(int type, const QString &title, const QString &text);
VELMOR_LABELING_EXPORT QVariant sendAppEvent(int type, void *object, const QJsonArray &items, const QString &help);
VELMOR_LABELING_EXPORT QVariant sendAppEvent(int type, void *object, const QJsonArray &items, const QString &help,
                                             const QString &extra);
// [text, registered pointer, integer, integer]: the pointer travels as its own metatype.
template <class T>
QVariant sendAppEvent(int type, const QString &text, T *pointer, int a, int b)
{
    return sendAppEventList(type, QVariantList{text, QVariant::fromValue(pointer), a, b});
}
VELMOR_LABELING_EXPORT QVariant sendAppEvent(int type, const QString &title, const QString &text, int a, int b, int c);
VELMOR_LABELING_EXPORT QVariant sendAppEvent(int type, const QString &text);

// A boolean answer: a boolean as is, anything else converted; unconvertible is false.
VELMOR_LABELING_EXPORT bool answerAsBool(const QVariant &answer);

// Host event types.
constexpr int DesignLabelEvent = 1006;
constexpr int MessageEvent = 1007;
constexpr int ExportProgressEvent = 1009;
constexpr int ShowWindowEvent = 1011;
constexpr int QuestionEvent = 1015;
constexpr int EditorHintEvent = 1037;
constexpr int MachineOfProductEvent = 7004;
constexpr int SavePageEvent = 1029;
constexpr int PageModifiedEvent = 1039;
constexpr int LoadPageEvent = 1040;
constexpr int ReloadAllEvent = 7001;
constexpr int ReloadMachineEvent = 7013;

} // namespace velmor::labeling
