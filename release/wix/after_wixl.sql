-- Applied by scripts/dist with msibuild after wixl, which reads neither a
-- Component's Condition element nor Property/@Secure: each
-- policy value is written only when its property is given. The properties are
-- secure: passed from the client to the per-machine installation. The
-- condition holds at uninstall too, so that what was written is removed.
UPDATE `Property` SET `Value` = 'WIX_DOWNGRADE_DETECTED;WIX_UPGRADE_DETECTED;UPDATESERVERS;UPDATESERVERS_2;UPDATESERVERS_3;UPDATESERVERS_4;ENGINESERVERS;ENGINESERVERS_2;ENGINESERVERS_3;ENGINESERVERS_4;CONTROLORIGINS;CONTROLORIGINS_2;CONTROLORIGINS_3;CONTROLORIGINS_4;UPDATEMIRRORS;UPDATEMIRRORS_2;UPDATEMIRRORS_3;UPDATEMIRRORS_4;LAUNCHKEY;TRUSTROOT' WHERE `Property` = 'SecureCustomProperties'
UPDATE `Component` SET `Condition` = 'UPDATESERVERS OR REMOVE~="ALL"' WHERE `Component` = 'PolicyUpdateServers1'
UPDATE `Component` SET `Condition` = 'UPDATESERVERS_2 OR REMOVE~="ALL"' WHERE `Component` = 'PolicyUpdateServers2'
UPDATE `Component` SET `Condition` = 'UPDATESERVERS_3 OR REMOVE~="ALL"' WHERE `Component` = 'PolicyUpdateServers3'
UPDATE `Component` SET `Condition` = 'UPDATESERVERS_4 OR REMOVE~="ALL"' WHERE `Component` = 'PolicyUpdateServers4'
UPDATE `Component` SET `Condition` = 'ENGINESERVERS OR REMOVE~="ALL"' WHERE `Component` = 'PolicyEngineServers1'
UPDATE `Component` SET `Condition` = 'ENGINESERVERS_2 OR REMOVE~="ALL"' WHERE `Component` = 'PolicyEngineServers2'
UPDATE `Component` SET `Condition` = 'ENGINESERVERS_3 OR REMOVE~="ALL"' WHERE `Component` = 'PolicyEngineServers3'
UPDATE `Component` SET `Condition` = 'ENGINESERVERS_4 OR REMOVE~="ALL"' WHERE `Component` = 'PolicyEngineServers4'
UPDATE `Component` SET `Condition` = 'CONTROLORIGINS OR REMOVE~="ALL"' WHERE `Component` = 'PolicyControlOrigins1'
UPDATE `Component` SET `Condition` = 'CONTROLORIGINS_2 OR REMOVE~="ALL"' WHERE `Component` = 'PolicyControlOrigins2'
UPDATE `Component` SET `Condition` = 'CONTROLORIGINS_3 OR REMOVE~="ALL"' WHERE `Component` = 'PolicyControlOrigins3'
UPDATE `Component` SET `Condition` = 'CONTROLORIGINS_4 OR REMOVE~="ALL"' WHERE `Component` = 'PolicyControlOrigins4'
UPDATE `Component` SET `Condition` = 'UPDATEMIRRORS OR REMOVE~="ALL"' WHERE `Component` = 'PolicyUpdateMirrors1'
UPDATE `Component` SET `Condition` = 'UPDATEMIRRORS_2 OR REMOVE~="ALL"' WHERE `Component` = 'PolicyUpdateMirrors2'
UPDATE `Component` SET `Condition` = 'UPDATEMIRRORS_3 OR REMOVE~="ALL"' WHERE `Component` = 'PolicyUpdateMirrors3'
UPDATE `Component` SET `Condition` = 'UPDATEMIRRORS_4 OR REMOVE~="ALL"' WHERE `Component` = 'PolicyUpdateMirrors4'
UPDATE `Component` SET `Condition` = 'LAUNCHKEY OR REMOVE~="ALL"' WHERE `Component` = 'PolicyLaunchKey'
UPDATE `Component` SET `Condition` = 'TRUSTROOT OR REMOVE~="ALL"' WHERE `Component` = 'PolicyTrustRoot'
