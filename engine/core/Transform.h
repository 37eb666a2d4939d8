#pragma once
// Position, rotation and scale of a game object, relative to its parent, with world queries.
// The local matrix is kept until a local value changes, so world queries under a still
// parent (wander nodes, buildings) cost one matrix product instead of rebuilding the chain; a
// change stamp lets engine passes skip roots that have not moved since they last looked.

#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine::core {

class Transform final : public ComponentOf<Transform> {
public:
    Transform() = default;
    Transform(const Transform& other);

    // Every transform comes from one pool, in creation order, so passes over many characters'
    // transforms read them side by side (see SlabPool).
    static void* operator new(size_t size);
    static void operator delete(void* p, size_t size);

    // Local (relative to the parent).
    const Vec3& localPosition() const { return localPosition_; }
    const Quat& localRotation() const { return localRotation_; }
    const Vec3& localScale() const { return localScale_; }
    void setLocalPosition(const Vec3& p) {
        localPosition_ = p;
        touched();
    }
    void setLocalRotation(const Quat& q) {
        localRotation_ = q;
        touched();
    }
    void setLocalScale(const Vec3& s) {
        localScale_ = s;
        touched();
    }
    Vec3 localEulerAngles() const { return math::eulerAngles(localRotation_); }
    void setLocalEulerAngles(const Vec3& e) { setLocalRotation(math::euler(e)); }

    // World. A root's are its local values, read in place (the crowd's passes ask every frame).
    Vec3 position() const { return parent_ ? worldPosition() : localPosition_; }
    Quat rotation() const { return parent_ ? worldRotation() : localRotation_; }
    Vec3 lossyScale() const { return parent_ ? worldScale() : localScale_; }
    void setPosition(const Vec3& p);
    void setRotation(const Quat& q);
    Vec3 eulerAngles() const { return math::eulerAngles(rotation()); }
    void setEulerAngles(const Vec3& e) { setRotation(math::euler(e)); }
    Vec3 forward() const { return math::forward(rotation()); }
    Vec3 up() const { return math::up(rotation()); }
    Vec3 right() const { return math::right(rotation()); }
    Mat4 localToWorld() const;
    // True when position() and rotation() only read: every ancestor's matrix is cached. Passes
    // that query transforms from several threads at once leave the others to one thread.
    bool worldQueriesOnlyRead() const {
        for (const Transform* p = parent_; p; p = p->parent_) {
            if (!(p->stamp_ & kMatrixValid)) return false;
        }
        return true;
    }
    Vec3 transformPoint(const Vec3& local) const;
    // Rotates about the object's own axes by Euler angles in degrees.
    void rotateSelf(const Vec3& eulerDeg) { setLocalRotation(localRotation_ * math::euler(eulerDeg)); }

    // Changes with every write of a local value and every change of parent, so a root whose
    // stamp is the same as before has not moved (a child also moves with its parents). Wraps:
    // compare for equality only.
    uint32_t changeStamp() const { return stamp_ >> 1; }

    // Hierarchy.
    Transform* parent() const { return parent_; }
    void setParent(Transform* parent, bool worldPositionStays = true);
    const std::vector<Transform*>& children() const { return children_; }
    size_t childCount() const { return children_.size(); }
    Transform* child(size_t i) const { return i < children_.size() ? children_[i] : nullptr; }
    Transform* find(const std::string& childName) const;  // direct child by name
    // This transform and every descendant whose object is active in the hierarchy, depth
    // first in hierarchy order (an inactive object hides its whole subtree).
    void collectActive(std::vector<Transform*>& out) const;
    void collectAll(std::vector<Transform*>& out) const;

private:
    friend class GameObject;
    friend class Scene;
    // The world values of a transform with a parent.
    Vec3 worldPosition() const;
    Quat worldRotation() const;
    Vec3 worldScale() const;
    // Translation * rotation * scale of the local values.
    const Mat4& localMatrix() const;
    void touched() {
        // The next stamp, with the matrix no longer valid: (x | 1) + 1 is even and one past
        // x's stamp either way.
        stamp_ = (stamp_ | kMatrixValid) + 1;
    }
    static constexpr uint32_t kMatrixValid = 1;
    static void layoutChecks();

    // What the passes over many characters read and write (the crowd's write-back, the pose
    // and visibility passes) is in the first 64 bytes: base, position, rotation, stamp, parent.
    Vec3 localPosition_{0, 0, 0};
    Quat localRotation_{1, 0, 0, 0};
    // The change stamp (above bit 0) and whether the cached local matrix is up to date (bit 0).
    mutable uint32_t stamp_ = 0;
    Transform* parent_ = nullptr;
    Vec3 localScale_{1, 1, 1};
    std::vector<Transform*> children_;
    // The local values are written directly only on a new transform, before its first query;
    // every other write goes through the setters, which call touched().
    // Made at the first matrix query: most transforms (moving characters and their parts) are
    // read as values and never need one.
    mutable std::unique_ptr<Mat4> localMatrix_;
};

}  // namespace engine::core
