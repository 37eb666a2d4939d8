/*
 * Computes world values by climbing the parent chain, and turns world writes into local ones by
 * undoing the parent's. Local matrices are built on demand and reused until a setter clears the
 * valid bit in stamp_. World results are not stored, so a parent that moves has nothing to update
 * in its children. Const matrix queries can still write, because they fill that cache.
 */
#include "engine/core/Transform.h"

#include <algorithm>
#include <cstddef>

#include "engine/core/GameObject.h"
#include "engine/core/SlabPool.h"

namespace engine::core {

// Only the local values are copied: the copy starts without parent, children or cached matrix, and
// its stamp is 0.
Transform::Transform(const Transform& other)
    : ComponentOf<Transform>(other),
      localPosition_(other.localPosition_),
      localRotation_(other.localRotation_),
      localScale_(other.localScale_) {}

void* Transform::operator new(size_t size) { return slabNew<Transform>(size); }

void Transform::operator delete(void* p, size_t size) { slabDelete<Transform>(p, size); }

// A member so that it can name private fields; the asserts act at compile time, without a call.
void Transform::layoutChecks() {
    // The passes over every character touch only the first cache line of a transform.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
    static_assert(offsetof(Transform, localPosition_) < 64 && offsetof(Transform, stamp_) < 64 &&
                  offsetof(Transform, parent_) + sizeof(Transform*) <= 64 &&
                  offsetof(Transform, localRotation_) + sizeof(Quat) <= 64);
#pragma GCC diagnostic pop
}

const Mat4& Transform::localMatrix() const {
    if (!localMatrix_) localMatrix_ = std::make_unique<Mat4>(1.0f);
    if (!(stamp_ & kMatrixValid)) {
        *localMatrix_ = glm::translate(Mat4(1.0f), localPosition_) * glm::mat4_cast(localRotation_) *
                       glm::scale(Mat4(1.0f), localScale_);
        stamp_ |= kMatrixValid;
    }
    return *localMatrix_;
}

Mat4 Transform::localToWorld() const {
    const Mat4& m = localMatrix();
    return parent_ ? parent_->localToWorld() * m : m;
}

Vec3 Transform::worldPosition() const {
    // Needs a parent, which position() checks. A root parent's local matrix is already its world
    // matrix, so one product is enough.
    if (!parent_->parent_) return Vec3(parent_->localMatrix() * Vec4(localPosition_, 1.0f));
    return Vec3(parent_->localToWorld() * Vec4(localPosition_, 1.0f));
}

Quat Transform::worldRotation() const { return parent_->rotation() * localRotation_; }

// Multiplied axis by axis, so the shear of a turned child under an uneven scale is not
// represented.
Vec3 Transform::worldScale() const { return parent_->lossyScale() * localScale_; }

Vec3 Transform::transformPoint(const Vec3& local) const { return Vec3(localToWorld() * Vec4(local, 1.0f)); }

void Transform::setPosition(const Vec3& p) {
    if (!parent_) {
        setLocalPosition(p);
        return;
    }
    // Under an unrotated parent at x = 10 with scale 2, world x = 14 becomes local x = 2.
    setLocalPosition(Vec3(glm::inverse(parent_->localToWorld()) * Vec4(p, 1.0f)));
}

void Transform::setRotation(const Quat& q) {
    if (!parent_) {
        setLocalRotation(q);
        return;
    }
    setLocalRotation(glm::normalize(glm::inverse(parent_->rotation()) * q));
}

void Transform::setParent(Transform* parent, bool worldPositionStays) {
    if (parent == parent_ || parent == this) return;
    for (Transform* p = parent; p; p = p->parent_) {
        if (p == this) return;  // would make a cycle
    }
    // Read before parent_ changes, because these queries go through the old parent.
    Vec3 wp = position();
    Quat wr = rotation();
    Vec3 ws = lossyScale();
    if (parent_) {
        auto& c = parent_->children_;
        c.erase(std::remove(c.begin(), c.end(), this), c.end());
    }
    parent_ = parent;
    if (parent_) parent_->children_.push_back(this);
    // Adding 2 leaves the valid bit alone: 5 becomes 7, which is stamp 2 becoming 3 with the
    // matrix still valid.
    stamp_ += 2;  // a new stamp; the local values (and their matrix) are the same
    if (worldPositionStays) {
        setPosition(wp);
        setRotation(wr);
        // World scale 6 under a parent scale of 2 gives local 3; an axis where the parent's scale
        // is 0 takes the world scale undivided.
        Vec3 ps = parent_ ? parent_->lossyScale() : Vec3(1);
        setLocalScale(Vec3(ps.x != 0 ? ws.x / ps.x : ws.x, ps.y != 0 ? ws.y / ps.y : ws.y,
                           ps.z != 0 ? ws.z / ps.z : ws.z));
    }
    gameObject().onParentChanged();
}

Transform* Transform::find(const std::string& childName) const {
    for (Transform* c : children_) {
        if (c->gameObject().name() == childName) return c;
    }
    return nullptr;
}

void Transform::collectActive(std::vector<Transform*>& out) const {
    if (!gameObject().activeInHierarchy()) return;
    out.push_back(const_cast<Transform*>(this));
    for (Transform* c : children_) c->collectActive(out);
}

// Includes inactive objects, unlike collectActive; both append to out without clearing it.
void Transform::collectAll(std::vector<Transform*>& out) const {
    out.push_back(const_cast<Transform*>(this));
    for (Transform* c : children_) c->collectAll(out);
}

}  // namespace engine::core
