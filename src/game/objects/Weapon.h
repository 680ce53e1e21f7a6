// The guns: the weapon base with its settings, magazine, readiness and reload, and the routine
// that makes one shot with its casing, muzzle flash and sound; the helicopter twin gun (left /
// right alternation, single and double fire, mounting on the wing pivots); the turret gun of
// anti-aircraft guns and ground vehicles; and the pivots, the named mounting points of a
// character.
//
// Firing travels by command, not by object: the firing client picks the target points and
// sends them with CmdSpawnBullet through its character; every client then makes the shots from
// its own copy of the weapon. Only the shooter's own shots deal damage (Bullet).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Core.h"
#include "engine/render/Render.h"
#include "engine/scene/Scene.h"
#include "game/objects/AmmoType.h"

namespace engine {
class AudioClip;
struct Sprite;
}  // namespace engine

namespace game {

class Character;

// A rocket launcher's shots deal Rocket damage, a machine gun's Bullet; only machine-gun shots
// lose damage over distance.
enum class WeaponType : std::int32_t { MachineGun = 0, RocketLauncher = 1 };
// Single: one gun per shot, alternating; Multi: both guns at once.
enum class FiringMode : std::int32_t { Single = 0, Multi = 1 };
// The mounting points of a character.
enum class Pivot : std::int32_t { None = 0, Wing = 1, LeftWeapon = 2, RightWeapon = 3 };

// A local placement of a pivot (Euler angles in degrees).
struct PivotLocation {
    engine::Vector3 position;
    engine::Vector3 rotation;
    static void DescribeFields(engine::FieldTable& t);
};

class WeaponBase : public engine::Component {
public:
    // Remote shots whose path passes farther than this from the camera are not made here.
    static constexpr float kRemoteShotDistance = 250.0f;
    // Casings, muzzle flashes and fire sounds only this close to the camera.
    static constexpr float kEffectDistance = 100.0f;
    static constexpr float kEffectLifeTime = 1.5f;
    static constexpr float kMuzzleFlashScale = 3.0f;

    // --- template values ---
    engine::Asset<engine::Sprite> icon;
    std::string title;
    // The crosshair shown while the weapon is selected, by name ("Plus", "RectPlus", "None").
    std::string cursor;
    WeaponType type = WeaponType::MachineGun;
    AmmoType ammoType = AmmoType::Mm30;
    float bulletSpeed = 0.0f;
    float recoilRate = 0.0f;
    float damageRate = 0.0f;
    float effectiveRange = 0.0f;
    float reloadTime = 0.0f;
    float calibrationTime = 0.0f;
    float calibrationTimeMulti = 0.0f;
    std::int32_t magazineCapacity = 0;
    engine::ObjectRef bulletTemplate;
    engine::ObjectRef casingTemplate;
    engine::ObjectRef muzzleFlashTemplate;
    engine::Asset<engine::AudioClip> soundFire;
    engine::Asset<engine::AudioClip> soundReload;

    // --- run-time state ---
    std::vector<engine::Ref<engine::MeshRenderer>> renderers;
    engine::Ref<Character> owner;
    FiringMode firingMode = FiringMode::Single;
    float lastFireTime = 0.0f;
    // Empty at creation: a weapon just taken is reloaded before it fires.
    std::int32_t magazineAmmoCount = 0;

    static void DescribeFields(engine::FieldTable& t);

    bool visibility() const;
    void SetVisibility(bool value);
    // A child of `parent` at zero local position and rotation.
    void SetParent(engine::Transform* parent);
    bool IsReady() const;
    // The owner's rounds of ammoType (0 without an owner or a supply).
    std::int32_t GetAmmoCount() const;
    std::int32_t GetTotalAmmoCount() const { return GetAmmoCount() + magazineAmmoCount; }
    void Reload();
    void PlayReloadSound();
    // One shot from `bulletExit` to `target`, with its casing, flash and sound near the camera.
    void CreateBullet(engine::Transform* bulletExit, engine::Transform* casingExit,
                      const engine::Vector3& target);
    // The least time between two shots in either mode (the pace a sender may keep up).
    float minFireInterval() const;

    virtual void SetPivot(Pivot newPivot) { (void)newPivot; }
    // On every client that receives the shot command; the zero vector means "no shot".
    virtual void SpawnBullet(const engine::Vector3& targetLeft,
                             const engine::Vector3& targetRight) {
        (void)targetLeft;
        (void)targetRight;
    }

    void Awake() override;

protected:
    // Sends the shot through the owner to every client, or runs it here offline.
    void SendShot(const engine::Vector3& targetLeft, const engine::Vector3& targetRight);

private:
    AmmoSupply* supply() const;
};

class WeaponHeli : public WeaponBase {
public:
    engine::ObjectRef bodyL;
    engine::ObjectRef bulletExitL;
    engine::ObjectRef casingExitL;
    engine::ObjectRef bodyR;
    engine::ObjectRef bulletExitR;
    engine::ObjectRef casingExitR;
    // False at creation: the first single shot leaves from the right gun.
    bool leftFire = false;

    static void DescribeFields(engine::FieldTable& t);

    void FireSingle(const engine::Vector3& target);
    void FireMulti(const engine::Vector3& targetLeft, const engine::Vector3& targetRight);
    void SpawnBullet(const engine::Vector3& targetLeft,
                     const engine::Vector3& targetRight) override;
    void SetPivot(Pivot newPivot) override;

    void Awake() override;

private:
    engine::Vector3 _defaultScale{1, 1, 1};
    engine::Vector3 _bodyLDefaultPosition;
    engine::Vector3 _bodyRDefaultPosition;
};

class WeaponAntiAircraft : public WeaponBase {
public:
    // Fraction of the way to the wanted rotation per second of frame time.
    static constexpr float kTurnRate = 5.0f;

    engine::ObjectRef head;
    engine::ObjectRef bulletExit;

    // No magazine is counted.
    void Fire(const engine::Vector3& target);
    void SpawnBullet(const engine::Vector3& targetLeft,
                     const engine::Vector3& targetRight) override;
    // Turns the head a step toward `target`, never below the weapon's own height.
    void LookAt(const engine::Vector3& target);

    void Awake() override;
};

// A mounting point: a component on a child of the character.
class PivotObject : public engine::Component {
public:
    Pivot pivot = Pivot::None;
    bool destroyMesh = false;
    // Applied on waking; the zero vector leaves the scale alone.
    engine::Vector3 defaultScale{1, 1, 1};
    std::vector<PivotLocation> locations;

    static void DescribeFields(engine::FieldTable& t);

    std::int32_t location() const { return _location; }
    // An index outside `locations` is refused (logged).
    void SetLocation(std::int32_t index);

    static PivotObject* Find(engine::Transform& parent, std::string_view name);
    static PivotObject* Find(engine::Transform& parent, Pivot pivot);

    void Awake() override;

private:
    std::int32_t _location = -1;
};

}  // namespace game

RS_ENUM_NAMES(game::WeaponType, {"MachineGun", 0}, {"RocketLauncher", 1});
RS_ENUM_NAMES(game::FiringMode, {"Single", 0}, {"Multi", 1});
RS_ENUM_NAMES(game::Pivot, {"None", 0}, {"Wing", 1}, {"LeftWeapon", 2}, {"RightWeapon", 3});
