// Small pieces shared by the objects that the program serves on D-Bus.
#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <optional>

namespace hm::ui::qt::dbus {

// The type signature of a call's arguments. Received calls carry it; for a
// call made in the process it is worked out from the argument types. An
// argument of a type with no D-Bus form makes it "?".
QString ArgumentSignature(const QDBusMessage& call);

// What each object answers alike before its own methods: nothing to a
// message that is no method call, its introspection data, and an unknown
// method to an interface it does not have. Empty for a call to its own
// interface (or to none) and to org.freedesktop.DBus.Properties, which are
// the object's to answer.
std::optional<QDBusMessage> CommonReply(const QDBusMessage& call, const QString& interface,
                                        const QString& interfaceXml);

// QDBusVirtualObject::handleMessage for an object that answers through
// `reply`: method calls only, and the answer goes out only to a caller that
// waits for one.
bool HandleCall(const QDBusMessage& message, const QDBusConnection& connection,
                const std::function<QDBusMessage(const QDBusMessage&)>& reply);

QDBusMessage InvalidArgs(const QDBusMessage& call, const QString& text);
QDBusMessage UnknownMethod(const QDBusMessage& call);

// Answers org.freedesktop.DBus.Introspectable's Introspect for an object
// that implements the interface described by interfaceXml, with the
// standard interfaces beside it.
QDBusMessage IntrospectReply(const QDBusMessage& call, const QString& interfaceXml);

// Answers org.freedesktop.DBus.Properties (Get, GetAll; Set is refused) for
// the read-only properties of one interface.
QDBusMessage PropertiesReply(const QDBusMessage& call, const QString& interface,
                             const QVariantMap& properties);

}  // namespace hm::ui::qt::dbus
