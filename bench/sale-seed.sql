insert into keno_game_config (GameLocation, ShutdownGame, GameStartTime, GameFinishTime, MaxWager, MaxGamesOnTicket, MaxNumsInGroup, GameRange, TransLogNum, Inkrolling) values ('A1', 'N', '00:00', '00:00', 100, 25, 15, 999, 3, 'N');
insert into keno_shift (GameLocation, Shift) values ('A1', 1);
insert into keno_terminal_config (TerminalNum, GameLocation, Active, TerminalType) values (12, 'A1', 'A', 'W');
insert into keno_writer (LogId, SecurityLevel, Active, GameLocation, TerminalNum) values (5, 200, 'A', 'A1', 12);
insert into keno_wager_type (WagerType, GameLocation, Active, ProgressiveFlag, ProgressiveAmount, Progressive) values ('BI', 'A1', 'A', 'N', 0, 0);
insert into keno_ball_draw (GameNumber, absGameNumber, GameLocation, GameStatus) values (10, 10, 'A1', 'O');
insert into keno_pay_table (WagerType, NumofSpotsPlayed, NumOfSpotsPosted, BaseUOM, PayoutPerUOM, PayoutPerUOMSecondary, RolloverValue, LastBallBonus, GameLocation) values ('BI', 2, 0, 1, 0, 0, 0, 0, 'A1'), ('BI', 2, 1, 1, 0, 0, 0, 0, 'A1'), ('BI', 2, 2, 1, 10, 0, 0, 0, 'A1');
