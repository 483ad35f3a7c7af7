#pragma once
// A delegate held weakly: when the object behind it is a QObject, its
// destruction clears the reference; any other delegate must be cleared by its owner.

#include <QObject>
#include <QPointer>

template <class T>
class KXWeakDelegate {
  public:
    KXWeakDelegate& operator=(T* delegate) {
        m_ptr = delegate;
        m_guard = dynamic_cast<QObject*>(delegate);
        m_tracked = !m_guard.isNull();
        return *this;
    }
    T* get() const { return (m_tracked && m_guard.isNull()) ? nullptr : m_ptr; }
    T* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }

  private:
    T* m_ptr = nullptr;
    QPointer<QObject> m_guard;
    bool m_tracked = false;
};
