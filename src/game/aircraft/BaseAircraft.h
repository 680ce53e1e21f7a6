// What every helicopter has in common, whoever flies it: catalogue values, flight tuning, the
// model parts shown or hidden, the engine and take-off flags the control loop walks through,
// the weapon slot, reloading, turning the body, and the exhaust burners and wing-tip trails.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Core.h"
#include "engine/scene/Scene.h"
#include "game/objects/Character.h"

namespace engine {
class AudioClip;
}

namespace game {

class Rotor;
class WeaponHeli;

class BaseAircraft : public Character {
public:
    // --- catalogue and tuning (authored per template) ---
    std::int32_t level = 0;
    std::int32_t price = 0;
    std::int32_t repairCost = 0;
    float speed = 0.0f;       // top horizontal speed, m/s
    float durability = 0.0f;  // percent of each hit the airframe absorbs
    float bulletDamage = 0.0f;
    float rocketDamage = 0.0f;
    float turnSpeed = 4.0f;  // always 4 once created
    // Pitch bounds after normalising to (-180, 180]: up is the lower, down the upper bound.
    float rotationUpLimit = 0.0f;
    float rotationDownLimit = 0.0f;
    float initialHeigth = 0.0f;
    float initialRotation = 0.0f;
    float cameraHeigth = 0.0f;
    float cameraDistance = 0.0f;
    engine::Asset<engine::AudioClip> auMotorStarting;
    engine::Asset<engine::AudioClip> auMotorRunning;
    engine::ObjectRef burnerEffect;
    engine::ObjectRef wingTrailEffect;
    std::vector<engine::ObjectRef> wheels;

    // --- model parts, found under the body root when created (any may be missing) ---
    engine::ObjectRef cabin;
    engine::ObjectRef glass;
    engine::ObjectRef pilot;
    engine::ObjectRef wings;
    engine::ObjectRef exhaustExit1;
    engine::ObjectRef exhaustExit2;
    std::vector<engine::Ref<Rotor>> rotors;

    static constexpr float kTurnSpeed = 4.0f;
    static constexpr float kAcceleration = 15.0f;
    static constexpr float kClimbShare = 0.75f;
    // Added to every reload so that the magazine is full before firing resumes.
    static constexpr float kReloadMargin = 0.1f;

    BaseAircraft() { _visibility = true; }

    static void DescribeFields(engine::FieldTable& t);

    // --- state flags (walked through by the control loop) ---
    bool engineStarting = false;
    bool engineReady = false;
    bool cameraReady = false;
    bool takeOff = false;
    bool isFreeViewing = false;
    bool isAutoMoving = false;
    bool zoomActive = false;

    // The current weapon when it is a helicopter weapon.
    WeaponHeli* weapon() const;
    void SelectWeapon(WeaponBase* w);
    void RemoveWeapon();

    float CalcDurabilityRate(float damageRate) override;
    void ShowWings(bool value);
    void ShowWheels(bool value);
    void UpdateBodyView() override;

    void StartReloading(float reloadTime);
    void CancelReloading() { _reloadEndTime = 0.0f; }
    bool IsReloading() const;
    bool ReloadWeapon();
    void TurnBody(const engine::Vector3& direction, float turnRate);

    void CreateBurner();
    void SetBurnerSpeed(float size);
    engine::SceneObject* CreateWingTrail(engine::Transform* parent);
    void CreateWingTrails();
    void DestroyWingTrails();
    bool wingTrailCreated() const { return _wingTrailCreated; }
    engine::SceneObject* burner1() const { return _burner1.get(); }
    engine::SceneObject* burner2() const { return _burner2.get(); }
    engine::SceneObject* wingTrail1() const { return _wingTrail1.get(); }
    engine::SceneObject* wingTrail2() const { return _wingTrail2.get(); }

    void OnUIReady() override;
    void OnDead() override;
    void OnDestroyAllEffects() override;

    void Awake() override;

    // The wreck's starting velocity from the observed motion (direction and speed).
    static engine::Vector3 WreckVelocity(const engine::Vector3& moveDirection, float moveSpeed);

protected:
    engine::ObjectRef _burner1;
    engine::ObjectRef _burner2;
    engine::ObjectRef _wingTrail1;
    engine::ObjectRef _wingTrail2;

private:
    float _reloadEndTime = 0.0f;
    bool _wingTrailCreated = false;
};

}  // namespace game
