MODULE FillDemo;
(* FillWord stores Value into Count words from Dest on, with REP STOSW.
   Its body is the CODE statement that ZARVO makes from fill.src:
       zarvo fill.src N M
   writes fill.INL beside the source; its text is pasted below.
   fill.src expects a near procedure whose parameters are pushed from
   left to right and whose frame the compiler builds with PUSH BP /
   MOV BP,SP: Value at [BP+4], Count at [BP+6], Dest at [BP+8]. For a
   compiler that calls it far, every offset in fill.src is 2 higher. *)

FROM SYSTEM IMPORT ADDRESS, ADR;
FROM InOut IMPORT WriteString, WriteCard, WriteLn;

PROCEDURE FillWord(Dest: ADDRESS; Count, Value: CARDINAL);
BEGIN
CODE (
00C4H,007EH,0008H
,008BH,004EH,0006H
,008BH,0046H,0004H
,00FCH
,00F3H,00ABH
);
END FillWord;

VAR
  Line: ARRAY [1..80] OF CARDINAL;
  I, Same: CARDINAL;

BEGIN
  FillWord(ADR(Line), 80, 0720H);   (* 80 blanks, grey on black *)
  Same := 0;
  FOR I := 1 TO 80 DO
    IF Line[I] = 0720H THEN INC(Same) END
  END;
  WriteString('Words filled: '); WriteCard(Same, 1); WriteLn;
  FillWord(ADR(Line), 0, 0);        (* a count of 0 stores nothing *)
  WriteString('First word still '); WriteCard(Line[1], 1); WriteLn
END FillDemo.
