#pragma once
// The "EventParams" stack of the host-event bridge: every library that sends host events
// pushes its parameter list here before the send and pops it after, so sends of the
// station and of loaded libraries nest on one stack, innermost last.

#include <QCoreApplication>
#include <QMetaType>
#include <QObject>
#include <QStack>
#include <QVariant>
#include <QVariantList>

using EventParamStack = QStack<QVariantList>;

namespace velmor {

// Registered by name, so every library that registers "QStack<QVariantList>" shares the type.
inline int eventParamStackTypeId()
{
    static const int id = qRegisterMetaType<EventParamStack>("QStack<QVariantList>");
    return id;
}

// The stack under property `name` of `object` (the application object when null);
// empty when the property is absent or holds another type.
inline EventParamStack readEventParamStack(const char *name, QObject *object = nullptr)
{
    if (!object)
        object = QCoreApplication::instance();
    if (!object)
        return {};
    const QVariant value = object->property(name);
    if (!value.isValid() || value.userType() != eventParamStackTypeId())
        return {};
    return value.value<EventParamStack>();
}

inline void writeEventParamStack(const char *name, const EventParamStack &stack, QObject *object = nullptr)
{
    if (!object)
        object = QCoreApplication::instance();
    if (!object)
        return;
    eventParamStackTypeId();
    object->setProperty(name, QVariant::fromValue(stack));
}

inline void pushEventParams(const QVariantList &params, QObject *object = nullptr)
{
    EventParamStack stack = readEventParamStack("EventParams", object);
    stack.push(params);
    writeEventParamStack("EventParams", stack, object);
}

// The top list, removed; an empty list when the stack is empty.
inline QVariantList popEventParams(QObject *object = nullptr)
{
    EventParamStack stack = readEventParamStack("EventParams", object);
    if (stack.isEmpty())
        return {};
    const QVariantList top = stack.pop();
    writeEventParamStack("EventParams", stack, object);
    return top;
}

// The top list, left on the stack; an empty list when the stack is empty.
inline QVariantList topEventParams(QObject *object = nullptr)
{
    const EventParamStack stack = readEventParamStack("EventParams", object);
    return stack.isEmpty() ? QVariantList() : stack.top();
}

} // namespace velmor
