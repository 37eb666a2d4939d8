/*
 * Sends two requests to the backend service and logs how they went. start must run first: it picks
 * up the backend pointer, and without one both requests return at once. The replies arrive in
 * callbacks that capture nothing, so they do not depend on this component still being alive.
 */
#include "game/monetisation/MyGameTable.h"

#include "engine/core/Log.h"
#include "engine/services/CloudBackend.h"
#include "engine/services/ServicesSystem.h"
#include "game/monetisation/MonetisationConfig.h"
#include "game/monetisation/Table.h"
#include "game/monetisation/Users.h"

namespace game {

using engine::core::Debug;
namespace services = engine::services;

void MyGameTable::start() {
    auto* s = services::ServicesSystem::find();
    backend = s ? s->backend() : nullptr;
    if (backend) backend->setDebugReceiver([](std::string_view line) { Debug::log(line); });
}

void MyGameTable::getRecoard() {
    if (!backend) return;
    backend->fetch<Table>(TABLE_NAME, MonetisationConfig::current().switchRecordId,
                          [](services::BackendResult<Table> r) {
                              if (r.failed()) Debug::log("查询失败, 失败原因为： " + r.error.message);
                          });
}

void MyGameTable::updateuser() {
    if (!backend) return;
    Users user;
    // The local value does not affect what is sent, since Users::write puts a false
    // "showPromotion" whatever this field holds.
    user.isShowVedio = false;
    backend->updateUser(MonetisationConfig::current().switchRecordId, user, user.sessionToken,
                        [](services::BackendResult<std::string> r) {
                            if (r.failed()) {
                                Debug::log("保存失败, 失败原因为： " + r.error.message);
                            } else {
                                // The value is read only on this branch, after the failure check.
                                Debug::log("保存成功, @" + *r.value);
                            }
                        });
}

}  // namespace game
