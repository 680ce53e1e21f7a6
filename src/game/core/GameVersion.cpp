// Anchor of the game library while its subsystems arrive.
namespace game {
int GameVersion();
int GameVersion() {
    return 1;
}
}  // namespace game
