// Small pieces shared by the objects that the program serves on D-Bus.
#pragma once

#include <QDBusMessage>
#include <QString>
#include <QVariantMap>

namespace hm::ui::qt::dbus {

// The type signature of a call's arguments. Received calls carry it; for a
// call made in the process it is worked out from the argument types. An
// argument of a type with no D-Bus form makes it "?".
QString ArgumentSignature(const QDBusMessage& call);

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
