#pragma once
// A property of a shared object read and written under the object's m_mutex
// (a mutable QMutex member): the getter hands out a copy.
//
// Use it in a public section. It declares its storage as private and then
// reopens public, so the declarations after it stay public as they were.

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
    Type m_##name{};                           \
                                               \
  public:
