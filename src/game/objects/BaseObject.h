// The base of every damageable object in a match (characters, buildings, blocks): the
// registry of live objects with its counting queries, the vitals (alive, health, armour,
// team), spatial helpers, the shared visual helpers (dead tint, smoke by health, impact and
// explosion at a hit) and the friend/enemy tests.
//
// The registry is the world's match's, like every match registry: Game::Initialize starts a
// new, empty one. It holds handles, so an object destroyed without leaving it (after the
// match controller has gone) reads as missing and is skipped.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Core.h"
#include "engine/physics/Physics.h"
#include "engine/render/Render.h"
#include "engine/scene/Scene.h"
#include "game/core/ScreenTarget.h"
#include "game/net/NetworkView.h"
#include "game/objects/ObjectType.h"

namespace engine {
struct Sprite;
}

namespace game {

class Bullet;
class Character;
class Team;

class BaseObject : public NetworkBehaviour, public ScreenTarget {
public:
    // --- registry ---
    static std::vector<engine::Ref<BaseObject>>& objects();    // this world's match's
    static std::vector<engine::Ref<BaseObject>>& builds();     // this world's match's
    static std::vector<engine::Ref<Character>>& characters();  // this world's match's

    static void Register(BaseObject& obj);
    static void Remove(const BaseObject& obj);
    static int GetAliveCount();
    static int GetAliveCount(ObjectType type);
    // Exactly that team: no team counts the alive objects without a team.
    static int GetAliveCount(const Team* team);
    static int GetAliveCount(ObjectType type, const Team* team);
    // The nearest live enemy of `from` within `maxDistance` on the ground plane, or none.
    static BaseObject* FindNearestEnemy(const BaseObject& from, float maxDistance);

    // --- template values ---
    ObjectType type = ObjectType::None;
    engine::Asset<engine::Sprite> icon;
    std::string id;
    std::string title;
    float maxHealth = 0.0f;
    float maxArmor = 0.0f;
    float explosionSize = 1.0f;
    engine::ObjectRef smokeEffect;
    engine::ObjectRef impactEffect;
    engine::ObjectRef explosionEffect;

    static void DescribeFields(engine::FieldTable& t);

    // --- identity and networking (the view id is the network identity's, 0 without one) ---
    // Offline always; online when this client controls the object's network identity.
    bool isMine() const;
    bool isAlive() const override { return _isAlive; }
    void SetAlive(bool alive) { _isAlive = alive; }
    bool isDead() const { return !_isAlive; }
    Team* team() const { return _team.get(); }
    const std::shared_ptr<Team>& sharedTeam() const { return _team; }
    void SetTeam(std::shared_ptr<Team> team) { _team = std::move(team); }
    engine::SceneObject* platform() const { return _platform.get(); }
    void SetPlatform(engine::SceneObject* p) { _platform = p; }
    engine::SceneObject* spawner() const { return _spawner.get(); }
    void SetSpawner(engine::SceneObject* s) { _spawner = s; }

    // --- position ---
    // Metres; the centre is half of it above the position.
    float height() const override { return _height; }
    void SetHeight(float h) { _height = h; }
    engine::Vector3 position() const;
    engine::Vector3 centerPosition() const override;
    float heightPosition() const { return position().y; }
    float Distance(const engine::Vector3& v) const;
    float Distance2D(const engine::Vector3& v) const;
    float DistanceToCamera() const;
    bool InCameraArea(float maxDistance) const;

    // --- vitals ---
    bool visibility() const { return _visibility; }
    // Also switches every renderer among the object's descendants.
    void SetVisibility(bool value);
    float healthValue() const { return _health; }
    void SetHealthValue(float value);
    // 0 when the maximum is 0 (never NaN).
    float healthPercent() const override;
    void SetHealthPercent(float value);
    void MakeFullHealth() { _health = maxHealth; }
    float armorValue() const { return _armor; }
    void SetArmorValue(float value);
    float armorPercent() const;
    void SetArmorPercent(float value);
    void MakeFullArmor() { _armor = maxArmor; }

    // --- effects ---
    static void SetEffectSimulationSpace(engine::SceneObject* obj, engine::SimulationSpace space);
    // Stops the effect's looping, destroys it after `time` seconds and clears the reference.
    static void DestroyEffect(engine::ObjectRef& obj, float time);
    void CreateSmoke(engine::SimulationSpace space);
    void CreateImpactEffect(const engine::Vector3& point, const engine::Vector3& normal);
    void CreateExplosionEffect(const engine::Vector3& point, const engine::Vector3& normal);
    void CreateDamageEffect(DamageType damageType, const engine::Vector3& hitPoint,
                            const engine::Vector3& hitNormal);
    // Smoke below 30 % health, none from 30 % up.
    void UpdateSmokeEffect();
    engine::SceneObject* smoke() const { return _smoke.get(); }

    // --- relations ---
    bool IsFriend(const BaseObject& other) const;
    bool IsEnemy(const BaseObject& other) const;
    engine::Color GetUIColor() const;

    // --- HUD ---
    // Asks the HUD for a marker over this object (it reads the request from the match's
    // events; a marker of an object that is gone drops by itself).
    void CreateScreenObject(const std::string& name, bool showIcon, bool showHealth);

    // --- screen-marker target ---
    engine::Vector3 markerPosition() const override { return position(); }
    // An enemy of the local player's character (of everybody while there is none).
    bool isEnemy() const override;
    bool isPlayerHeli() const override;

    // --- hooks ---
    // Dark tint while dead, white while alive.
    virtual void UpdateBodyView();
    // A projectile of this client hit the object. Nothing here; the damageable kinds apply
    // damage.
    virtual void OnBulletDamage(Bullet& bullet, const engine::RaycastHit& hit);
    // Buildings keep a list of their own in the registry.
    virtual bool isBuild() const { return false; }

    void Awake() override;
    void OnDestroy() override;

protected:
    bool _isAlive = false;
    float _height = 0.0f;
    bool _visibility = true;
    float _health = 0.0f;
    float _armor = 0.0f;
    engine::ObjectRef _smoke;

private:
    std::shared_ptr<Team> _team;
    engine::ObjectRef _platform;
    engine::ObjectRef _spawner;
};

}  // namespace game
