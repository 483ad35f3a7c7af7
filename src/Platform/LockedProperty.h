#pragma once
// A property of a shared object read and written under the object's m_mutex
// (a mutable QMutex member): the getter hands out a copy.

#include <QMutex>
#include <QMutexLocker>

#define KX_LOCKED_PROPERTY(Type, name, Setter) \
  public:                                      \
    Type name() const {                        \
        QMutexLocker lock(&m_mutex);           \
        return m_##name;                       \
    }                                          \
    void Setter(const Type& value) {           \
        QMutexLocker lock(&m_mutex);           \
        m_##name = value;                      \
    }                                          \
                                               \
  private:                                     \
    Type m_##name{};
