/*
 * Checks the reference counting of StrongPtr and WeakPtr: shared ownership, Release,
 * self-assignment, converting construction, DynamicPtrCast, and weak pointers to destroyed
 * objects. Tracked objects bump a counter that the test owns, so each test can check that an
 * object died exactly once and at the expected point. PlainBase and PlainDerived have no virtual
 * destructor. They show that deleting through StrongPtr<PlainBase> destroys the derived object it
 * was made from, which AddressSanitizer would otherwise report.
 */
#include "core/Pointers.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "core/ModelObject.h"

namespace {

// Counts its destructions in a counter that outlives it.
class Tracked : public ModelObject {
 public:
  // The key defaults to "T", which a test reads back through a weak pointer.
  explicit Tracked(int* destroyed, std::string key = "T")
      : ModelObject(0, 0, std::move(key)), m_destroyed(destroyed) {}
  // The counter must outlive the object, because this destructor writes to it.
  ~Tracked() override { ++*m_destroyed; }
  std::string GetTypeName() const override { return "Tracked"; }

 private:
  int* m_destroyed;
};

// Destroying one of these bumps both counters, because the Tracked destructor runs after this one.
class DerivedTracked : public Tracked {
 public:
  DerivedTracked(int* destroyed, int* derivedDestroyed)
      : Tracked(destroyed), m_derivedDestroyed(derivedDestroyed) {}
  ~DerivedTracked() override { ++*m_derivedDestroyed; }
  std::string GetTypeName() const override { return "DerivedTracked"; }

 private:
  int* m_derivedDestroyed;
};

// This type is only used as a DynamicPtrCast target that must fail.
class Unrelated : public ModelObject {
 public:
  std::string GetTypeName() const override { return "Unrelated"; }
};

// Like the routing graph: no virtual destructor.
struct PlainBase {
  // The test sets this after construction; the destructor dereferences it.
  int* destroyed = nullptr;
  ~PlainBase() { ++*destroyed; }
};
struct PlainDerived : PlainBase {
  std::string payload = std::string(100, 'x');  // ASan sees a mismatched delete
};

}  // namespace

TEST(PointersTest, NullPlainPointerGivesEmptyPointer) {
  // A null raw pointer gives an empty StrongPtr with a count of 0, and weak pointers built from it
  // are empty as well.
  StrongPtr<Tracked> strong(static_cast<Tracked*>(nullptr));
  EXPECT_TRUE(strong.IsEmpty());
  EXPECT_FALSE(strong);
  EXPECT_EQ(strong.UseCount(), 0);
  WeakPtr<Tracked> weak(strong);
  EXPECT_TRUE(weak.IsEmpty());
  EXPECT_TRUE(weak.Lock().IsEmpty());
  EXPECT_TRUE(StrongPtr<Tracked>().IsEmpty());
  EXPECT_TRUE(WeakPtr<Tracked>().Expired());
}

TEST(PointersTest, ObjectDiesOnceWithItsLastStrongPointer) {
  int destroyed = 0;
  // The weak pointer is declared outside the block so it outlives the object.
  WeakPtr<Tracked> weak;
  {
    StrongPtr<Tracked> first(new Tracked(&destroyed));
    StrongPtr<Tracked> second(first);
    weak = second;
    // Two strong shares; the weak pointer adds none.
    EXPECT_EQ(first.UseCount(), 2);
    EXPECT_EQ(weak.Get(), first.Get());
    EXPECT_EQ(weak->Key, "T");
    {
      StrongPtr<Tracked> locked = weak.Lock();
      EXPECT_EQ(locked.Get(), first.Get());
      // Lock adds a share for as long as the locked pointer lives.
      EXPECT_EQ(first.UseCount(), 3);
    }
    // The object survives because second still holds a share.
    first.Release();
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(second.UseCount(), 1);
  }
  EXPECT_EQ(destroyed, 1);
  EXPECT_TRUE(weak.Expired());
  EXPECT_EQ(weak.Get(), nullptr);
  // A StrongPtr built from an expired weak pointer is empty.
  EXPECT_TRUE(StrongPtr<Tracked>(weak).IsEmpty());
  // A copy of a weak pointer to a dead object holds nothing.
  WeakPtr<Tracked> copy(weak);
  EXPECT_TRUE(copy.IsEmpty());
  EXPECT_EQ(copy.UseCount(), 0);
  EXPECT_EQ(destroyed, 1);
}

// Release drops only b's share. Releasing an empty pointer again does nothing, and the pointer can
// be reassigned later.
TEST(PointersTest, ReleaseDropsOnlyItsOwnShare) {
  int destroyed = 0;
  StrongPtr<Tracked> a(new Tracked(&destroyed));
  StrongPtr<Tracked> b = a;
  b.Release();
  EXPECT_TRUE(b.IsEmpty());
  EXPECT_EQ(a.UseCount(), 1);
  b.Release();  // again: nothing to drop
  EXPECT_EQ(a.UseCount(), 1);
  EXPECT_EQ(destroyed, 0);
  b = a;  // a released pointer can be used again
  EXPECT_EQ(a.UseCount(), 2);
  a.Release();
  b.Release();
  EXPECT_EQ(destroyed, 1);
}

TEST(PointersTest, SelfAssignmentChangesNothing) {
  int destroyed = 0;
  StrongPtr<Tracked> a(new Tracked(&destroyed));
  WeakPtr<Tracked> w(a);
  StrongPtr<Tracked>& alias = a;
  // Assigning through an alias makes a genuine self-assignment. It must leave the count at 1 and
  // destroy nothing.
  a = alias;
  WeakPtr<Tracked>& weakAlias = w;
  w = weakAlias;
  EXPECT_EQ(a.UseCount(), 1);
  EXPECT_EQ(w.Get(), a.Get());
  EXPECT_EQ(destroyed, 0);
}

TEST(PointersTest, AssignmentReleasesThePreviousObject) {
  int destroyedA = 0;
  int destroyedB = 0;
  StrongPtr<Tracked> a(new Tracked(&destroyedA));
  StrongPtr<Tracked> b(new Tracked(&destroyedB));
  // a held the only share of A, so A dies here and b's object now has two owners.
  a = b;
  EXPECT_EQ(destroyedA, 1);
  EXPECT_EQ(b.UseCount(), 2);
  // A move transfers the share, so the count stays 2 and the source becomes empty.
  StrongPtr<Tracked> moved(std::move(a));
  EXPECT_EQ(b.UseCount(), 2);
  EXPECT_TRUE(a.IsEmpty());  // NOLINT(bugprone-use-after-move): moved-from is empty
}

TEST(PointersTest, BasePointerDestroysWholeDerivedObject) {
  int destroyed = 0;
  int derivedDestroyed = 0;
  {
    // The object is destroyed through a ModelObject pointer, and both destructors must run once.
    StrongPtr<ModelObject> base(new DerivedTracked(&destroyed, &derivedDestroyed));
    EXPECT_EQ(base->GetTypeName(), "DerivedTracked");
    // DynamicPtrCast gives the same address for the right type and an empty pointer for an
    // unrelated one.
    StrongPtr<DerivedTracked> back = DynamicPtrCast<DerivedTracked>(base);
    EXPECT_EQ(back.Get(), base.Get());
    EXPECT_TRUE(DynamicPtrCast<Unrelated>(base).IsEmpty());
  }
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(derivedDestroyed, 1);

  int plainDestroyed = 0;
  {
    auto* object = new PlainDerived;
    // The counter is set before ownership passes to StrongPtr, because ~PlainBase dereferences it.
    object->destroyed = &plainDestroyed;
    StrongPtr<PlainBase> plain(object);
  }
  EXPECT_EQ(plainDestroyed, 1);
}

// Converting constructions share a single count. The weak ones add nothing, so two strong owners
// give a count of 2, and both releases destroy the object.
TEST(PointersTest, ConvertingConstructionSharesTheObject) {
  int destroyed = 0;
  int derivedDestroyed = 0;
  StrongPtr<DerivedTracked> derived(new DerivedTracked(&destroyed, &derivedDestroyed));
  StrongPtr<Tracked> base(derived);
  WeakPtr<ModelObject> weakBase(derived);
  WeakPtr<DerivedTracked> weakDerived(derived);
  WeakPtr<Tracked> weakConverted(weakDerived);
  EXPECT_EQ(base.UseCount(), 2);
  EXPECT_EQ(weakBase.Get(), static_cast<ModelObject*>(derived.Get()));
  EXPECT_EQ(weakConverted.Get(), base.Get());
  derived.Release();
  base.Release();
  EXPECT_EQ(derivedDestroyed, 1);
  EXPECT_TRUE(weakBase.Lock().IsEmpty());
  EXPECT_TRUE(WeakPtr<Tracked>(weakDerived).IsEmpty());
}

// Assigning from an expired weak pointer, or from its empty Lock(), empties the target and drops
// its share. The live object's count returns to 1 and it is not destroyed.
TEST(PointersTest, AssigningFromAPointerToADeadObjectEmptiesTheTarget) {
  int destroyed = 0;
  WeakPtr<Tracked> dead;
  {
    StrongPtr<Tracked> gone(new Tracked(&destroyed, "Gone"));
    dead = gone;
  }
  ASSERT_EQ(destroyed, 1);

  StrongPtr<Tracked> alive(new Tracked(&destroyed, "Alive"));
  WeakPtr<Tracked> weak(alive);
  weak = dead;
  EXPECT_TRUE(weak.IsEmpty());
  EXPECT_TRUE(weak.Lock().IsEmpty());
  EXPECT_EQ(alive.UseCount(), 1);

  StrongPtr<Tracked> other(alive);
  other = dead.Lock();
  EXPECT_TRUE(other.IsEmpty());
  EXPECT_EQ(alive.UseCount(), 1);
  EXPECT_EQ(destroyed, 1);

  weak = alive;
  // A converted weak pointer expires together with the one it came from.
  WeakPtr<ModelObject> base(weak);
  alive.Release();
  EXPECT_EQ(destroyed, 2);
  EXPECT_TRUE(weak.Expired());
  EXPECT_EQ(base.Get(), nullptr);
}
