#pragma once

// The coded results of clsTicketCreate. Stations map each member's codes to their own messages, so
// a number never changes; the same number means different things in different members.

namespace quillmark::codes {

namespace sale { // write_ticket (enciphered)
inline constexpr const char *ShutDown = "-13";          // wagering shut down at the location
inline constexpr const char *HoursConfigDoubled = "-14"; // two or more keno_game_config rows
inline constexpr const char *HoursConfigMissing = "-15"; // no keno_game_config row
inline constexpr const char *OutsideHours = "-17";
inline constexpr const char *BadTicketDetail = "-22";   // GCA ways and EG rows disagree, or a bad argument (a ticket type but S, P, D, L,
                                                        // a special type that fits no ticket of the arrays,
                                                        // any argument its rules refuse: ArgumentRules.h), or a
                                                        // wager type not sold (inactive, of another ticket type,
                                                        // without a pay-table row for a catch of a spot count
                                                        // it plays, or "P" on a type that is not itself "P"),
                                                        // or a ticket type its special type cannot be paid under
inline constexpr const char *ProgressiveType = "-20";   // progressive wager type not found exactly once
inline constexpr const char *TerminalUnknown = "-18";
inline constexpr const char *TerminalInactive = "-19";  // also a writer not logged on at that station
inline constexpr const char *WagerConfigDoubled = "-23";
inline constexpr const char *WagerConfigMissing = "-24";
inline constexpr const char *OverMaxWager = "-25";
inline constexpr const char *OpenGameDoubled = "-1";
inline constexpr const char *NoOpenGame = "-2";
inline constexpr const char *ShiftDoubled = "-11";
inline constexpr const char *ShiftMissing = "-12";
inline constexpr const char *ParentNotWritten = "-6";
inline constexpr const char *GroupNotWritten = "-7";
inline constexpr const char *WaysNotWritten = "-8";
inline constexpr const char *RegionWithoutRegion = "-27"; // region wager type with special type P, "", N or G
                                                          // (on any row that plays ways)
inline constexpr const char *WayWithoutPrice = "-26";
inline constexpr const char *ChildNotWritten = "-9";
inline constexpr const char *ProgressiveNotRaised = "-21";
inline constexpr const char *SaleRowNotWritten = "-10";
inline constexpr const char *GameClosed = "-28";        // the open game's selling time is over: the players were
                                                        // told it is closed; the next game sells once it is closed
} // namespace sale

namespace replay { // replay_ticket (enciphered)
inline constexpr const char *ShutDown = "-16";
inline constexpr const char *HoursConfigDoubled = "-17";
inline constexpr const char *HoursConfigMissing = "-18";
inline constexpr const char *OutsideHours = "-20";
inline constexpr const char *TerminalUnknown = "-22";
inline constexpr const char *TerminalInactive = "-23";  // also a writer not logged on at that station
inline constexpr const char *NoWays = "-1.5";
inline constexpr const char *WaysDoubled = "-1";
inline constexpr const char *NoGroup = "-2.5";
inline constexpr const char *GroupDoubled = "-2";
inline constexpr const char *NoParent = "-3";           // also a ticket number that is not one
inline constexpr const char *OpenGameDoubled = "-4";
inline constexpr const char *NoOpenGame = "-5";
inline constexpr const char *StillPlaying = "-21";
inline constexpr const char *ShiftDoubled = "-6";
inline constexpr const char *ShiftMissing = "-7";
inline constexpr const char *ParentNotWritten = "-8";
inline constexpr const char *GroupNotWritten = "-10";
inline constexpr const char *WaysNotWritten = "-11";
inline constexpr const char *NoChild = "-12";
inline constexpr const char *ChildNotWritten = "-13";
inline constexpr const char *WagerConfigDoubled = "-26";
inline constexpr const char *WagerConfigMissing = "-27";
inline constexpr const char *OverMaxWager = "-28";
inline constexpr const char *ProgressiveType = "-24";   // also a wager type of the ticket not sold today (inactive,
                                                        // of another ticket type, without a pay-table row
                                                        // for a catch of a spot count it plays, or "P" on
                                                        // another type), or a ticket type its special type
                                                        // cannot be paid under
inline constexpr const char *ProgressiveNotRaised = "-25";
inline constexpr const char *ReplayRowNotWritten = "-14";
inline constexpr const char *GameClosed = "-29";        // as the sale's GameClosed
inline constexpr const char *NotOnFile = "-30";         // as the payment's NotOnFile
} // namespace replay

namespace hand { // write_hand_ticket (plain)
inline constexpr const char *ShiftDoubled = "-1";
inline constexpr const char *ShiftMissing = "-2";
inline constexpr const char *RowNotWritten = "-3"; // also a value, log id or terminal that is not a number,
                                                   // a charged log id that is no active account here,
                                                   // or a terminal that is no active station here
} // namespace hand

namespace save { // save_ticket (plain)
inline constexpr const char *ShiftDoubled = "-7";
inline constexpr const char *ShiftMissing = "-8";
inline constexpr const char *ParentNotWritten = "-1"; // also a log id or terminal that is not a number, or
                                                      // strings no sale takes (a region wager type among them)
inline constexpr const char *GroupNotWritten = "-3";
inline constexpr const char *WaysNotWritten = "-4";
inline constexpr const char *SaveRowNotWritten = "-5";
} // namespace save

namespace recallSaved { // recall_preprogram_ticket (enciphered)
inline constexpr const char *NoWays = "-1"; // also a number that is not one
inline constexpr const char *NoGroup = "-2";
inline constexpr const char *NoParent = "-3";
} // namespace recallSaved

namespace recall { // recall_ticket (enciphered)
inline constexpr const char *NoWays = "-1.5";
inline constexpr const char *WaysDoubled = "-1";
inline constexpr const char *NoGroup = "-2.5";
inline constexpr const char *GroupDoubled = "-2";
inline constexpr const char *NoParent = "-3";        // also a ticket number that is not one
inline constexpr const char *CopyNotWritten = "-4";  // also a copying terminal or log id that is not a number
inline constexpr const char *NotOnFile = "-5";       // as the payment's NotOnFile
} // namespace recall

namespace cash { // WriteCoupon, WriteCheck, WriteAdjustment (plain)
inline constexpr const char *RowNotWritten = "-1"; // also an amount, terminal or manager that is not a number
inline constexpr const char *ShiftDoubled = "-2";
inline constexpr const char *ShiftMissing = "-3";
inline constexpr const char *WriterDoubled = "-4";
inline constexpr const char *WriterNotLoggedOn = "-5"; // also a log id that is not a number or an inactive account
inline constexpr const char *StationShared = "-6";
} // namespace cash

namespace settle { // the game-state check of paid_ticket, void_ticket and gmauthorize_ticket
inline constexpr const char *ShutDown = "-13";
inline constexpr const char *HoursConfigDoubled = "-14";
inline constexpr const char *HoursConfigMissing = "-15";
inline constexpr const char *CheckFailed = "-16";
} // namespace settle

namespace pay { // paid_ticket (enciphered)
inline constexpr const char *WaysNotOne = "-1";
inline constexpr const char *GroupNotOne = "-2";
inline constexpr const char *OpenGameDoubled = "-4";
inline constexpr const char *NoOpenGame = "-5";
inline constexpr const char *StillPlaying = "-6";      // + amount won so far
inline constexpr const char *NoChild = "-8";
inline constexpr const char *PaidNotWritten = "-9";
inline constexpr const char *PaymentRowNotWritten = "-10";
inline constexpr const char *ShiftDoubled = "-11";
inline constexpr const char *ShiftMissing = "-12";
inline constexpr const char *ManagerApproval = "-18";  // + amount
inline constexpr const char *HigherApproval = "-19";   // + amount
inline constexpr const char *LatePayApproval = "-20";
inline constexpr const char *TerminalUnknown = "-21";
inline constexpr const char *TerminalInactive = "-22";  // also a writer not logged on at that station
inline constexpr const char *SatelliteLimit = "-23";
inline constexpr const char *UnknownTicket = "-24";    // also a ticket number, log id or terminal that is not a number
inline constexpr const char *AlreadyPaid = "-25";      // + amount
inline constexpr const char *Voided = "-26";
inline constexpr const char *NotFinished = "-27";      // + amount
inline constexpr const char *Unclaimed = "-28";
inline constexpr const char *BonusRowNotWritten = "-29";
inline constexpr const char *Archived = "-30";
inline constexpr const char *NotOnFile = "-31";        // printed before the site's database was restored from a
                                                       // backup that does not hold it
inline constexpr const char *NothingWon = "0";
} // namespace pay

namespace voiding { // void_ticket (enciphered)
inline constexpr const char *WaysNotOne = "-1";
inline constexpr const char *GroupNotOne = "-2";
inline constexpr const char *NotUnsettled = "-3";  // also a ticket number, log id or terminal that is not a number
inline constexpr const char *OpenGameDoubled = "-4";
inline constexpr const char *NoOpenGame = "-5";
inline constexpr const char *NoGameLeft = "-6";
inline constexpr const char *NoChild = "-8";
inline constexpr const char *VoidNotWritten = "-9";
inline constexpr const char *RowNotWritten = "-10";
inline constexpr const char *ShiftDoubled = "-11";
inline constexpr const char *ShiftMissing = "-12";
inline constexpr const char *TerminalUnknown = "-18";
inline constexpr const char *TerminalInactive = "-19";  // also a writer not logged on at that station
inline constexpr const char *ManagerApproval = "-20";
inline constexpr const char *HigherApproval = "-21";
inline constexpr const char *SatelliteLimit = "-22";
inline constexpr const char *ParlayStarted = "-23";
inline constexpr const char *NotOnFile = "-24";    // as the payment's NotOnFile
// Another writer sold the ticket, and no active manager of the location was named to approve its void.
inline constexpr const char *OtherWritersTicket = "-25";
} // namespace voiding

namespace approve { // gmauthorize_ticket (plain)
inline constexpr const char *ShiftDoubled = "-1";
inline constexpr const char *ShiftMissing = "-2";
inline constexpr const char *NoTicket = "-3";        // also a ticket number that is not one
inline constexpr const char *NotStored = "-4";       // also an approver who is not an active manager here
inline constexpr const char *RowNotWritten = "-5";
inline constexpr const char *NotFlagged = "-18";
} // namespace approve

} // namespace quillmark::codes
