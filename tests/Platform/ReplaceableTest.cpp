// Replaceable services and the locked-property declarations.

#include "Platform/LockedProperty.h"
#include "Platform/Replaceable.h"

#include <gtest/gtest.h>

#include <QMutex>

namespace {

// A service with a default that says which object it is: the serial in its greeting lets the tests
// tell a fresh default from an earlier one.
class Greeter : public Replaceable<Greeter> {
  public:
    virtual ~Greeter() = default;
    virtual QString hello() const { return QStringLiteral("default #%1").arg(serial); }
    // Runs for derived objects too, so a TestGreeter also uses up a number. That is why the test
    // below asks for a greater serial and not for first + 1.
    int serial = ++made;
    static inline int made = 0;

  private:
    // Lets the base class call makeDefault, which is private.
    friend class Replaceable<Greeter>;
    static std::shared_ptr<Greeter> makeDefault() { return std::make_shared<Greeter>(); }
};

class TestGreeter : public Greeter {
  public:
    QString hello() const override { return QStringLiteral("test"); }
};

}  // namespace

TEST(Replaceable, DefaultUntilReplacedAndAFreshDefaultAfterRestoring) {
    const int first = Greeter::current().serial;
    EXPECT_EQ(&Greeter::current(), &Greeter::current());

    {
        TestGreeter onStack;  // not owned
        Greeter::setCurrent(&onStack);
        EXPECT_EQ(Greeter::current().hello(), "test");
        // A replacement given as a plain pointer is not owned, so it must be withdrawn before the
        // block ends and the object dies.
        Greeter::setCurrent(nullptr);
    }
    EXPECT_GT(Greeter::current().serial, first);
    EXPECT_TRUE(Greeter::current().hello().startsWith("default"));

    auto shared = std::make_shared<TestGreeter>();
    Greeter::setCurrent(shared);
    std::shared_ptr<Greeter> held = Greeter::currentShared();
    Greeter::setCurrent(nullptr);
    EXPECT_EQ(held.get(), shared.get());  // a holder keeps what it holds
    // The two owners are shared and held; the service let go of its own share when it was reset.
    EXPECT_EQ(held.use_count(), 2);
    EXPECT_TRUE(Greeter::current().hello().startsWith("default"));
}

TEST(Replaceable, AReferenceToTheDefaultOutlivesItsReplacement) {
    Greeter::setCurrent(nullptr);
    const Greeter& inUse = Greeter::current();  // as a pool thread might hold it
    const QString before = inUse.hello();
    TestGreeter fake;
    Greeter::setCurrent(&fake);
    Greeter::setCurrent(nullptr);
    EXPECT_EQ(inUse.hello(), before);  // still a live object (AddressSanitizer would say otherwise)
}

namespace {

class Record {
  public:
    KX_LOCKED_PROPERTY(QString, title, setTitle)
    // Declared after the property: still public.
    int count() const { return 7; }

  private:
    mutable QMutex m_mutex;
};

}  // namespace

TEST(LockedProperty, KeepsTheSectionPublicAfterIt) {
    Record r;
    r.setTitle("t");
    EXPECT_EQ(r.title(), "t");
    EXPECT_EQ(r.count(), 7);
}
