MODULE SumDemo;
(* AddSum adds the first Count bytes of the global Buffer to the global
   Total.
   Its body is the CODE statement that ZARVO makes from CHECKSUM.SRC:
       zarvo CHECKSUM.SRC N M
   writes CHECKSUM.INL beside the source; its text is pasted below.
   CHECKSUM.SRC declares Buffer and Total with EXT, so the statement
   names them (00BEH,BUFFER) and the compiler puts in their offsets in
   the data segment. CHECKSUM.SRC expects a near procedure whose frame
   the compiler builds with PUSH BP / MOV BP,SP: Count at [BP+4]. For a
   compiler that calls it far, set FARCALL EQU 1 in CHECKSUM.SRC and
   assemble again; Count is then read at [BP+6]. *)

FROM InOut IMPORT WriteString, WriteCard, WriteLn;

VAR
  Buffer: ARRAY [1..64] OF CHAR;
  Total: CARDINAL;
  I: CARDINAL;

PROCEDURE AddSum(Count: CARDINAL);
BEGIN
CODE (
008BH,008EH,0004H,0000H
,00BEH,BUFFER
,008BH,0016H,TOTAL
,00FCH
,0033H,00C0H
,00E3H,0005H
,00ACH
,0003H,00D0H
,00E2H,00FBH
,0089H,0016H,TOTAL
);
END AddSum;

BEGIN
  FOR I := 1 TO 64 DO Buffer[I] := CHR(I) END;
  Total := 0;
  AddSum(64);
  WriteString('1 + 2 + ... + 64 = '); WriteCard(Total, 1); WriteLn  (* 2080 *)
END SumDemo.
