#pragma once
// Callback shapes shared across the program. An asynchronous operation takes
// one success and one failure callback and calls exactly one of them.

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <functional>

using VoidBlock = std::function<void()>;
using BoolBlock = std::function<void(bool)>;
using StringBlock = std::function<void(const QString&)>;
using DictBlock = std::function<void(const QVariantMap&)>;
using ListBlock = std::function<void(const QVariantList&)>;
using VariantBlock = std::function<void(const QVariant&)>;
using ProgressBlock = std::function<void(double)>;
