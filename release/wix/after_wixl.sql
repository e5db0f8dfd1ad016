-- Applied by scripts/dist with msibuild after wixl.
-- Only the upgrade-detection properties cross from the client to the
-- per-machine installation: no property of ours is secure, so nothing a
-- standard user passes to a repair reaches the elevated side.
UPDATE `Property` SET `Value` = 'WIX_DOWNGRADE_DETECTED;WIX_UPGRADE_DETECTED' WHERE `Property` = 'SecureCustomProperties'
