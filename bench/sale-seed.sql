insert into keno_game_config (GameLocation, ShutdownGame, GameStartTime, GameFinishTime, MaxWager, GameRange, TransLogNum, Inkrolling) values ('A1', 'N', '00:00', '23:59', 100, 999, 3, 'N');
insert into keno_shift (GameLocation, Shift) values ('A1', 1);
insert into keno_terminal_config (TerminalNum, GameLocation, Active, TerminalType) values (12, 'A1', 'A', 'W');
insert into keno_writer (LogId, SecurityLevel, Active, GameLocation, TerminalNum) values (5, 200, 'A', 'A1', 12);
insert into keno_ball_draw (GameNumber, absGameNumber, GameLocation, GameStatus) values (10, 10, 'A1', 'O');
