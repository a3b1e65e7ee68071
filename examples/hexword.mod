MODULE HexDemo;
(* HexWord writes a word as four hexadecimal digits, taken from a table
   inside the code itself.
   Its body is the CODE statement that ZARVO makes from hexword.src:
       zarvo hexword.src N M
   writes hexword.INL beside the source; its text is pasted below.
   The address of the table is written relative to the compiler's
   location counter (the item *0FFE5H), so the code works wherever the
   compiler places it. hexword.src expects a near procedure whose
   parameters are pushed from left to right and whose frame the compiler
   builds with PUSH BP / MOV BP,SP: the address of S at [BP+4], Value at
   [BP+8]. Like a Pascal string, S gets a length byte (4) first. *)

FROM InOut IMPORT WriteString, WriteLn;

TYPE
  Hex4 = RECORD
    Length: CHAR;
    Digits: ARRAY [0..3] OF CHAR
  END;

PROCEDURE HexWord(Value: CARDINAL; VAR S: Hex4);
BEGIN
CODE (
00EBH,0010H
,0030H,0031H,0032H,0033H,0034H,0035H,0036H,0037H,0038H,0039H,0041H,0042H,0043H,0044H,0045H,0046H
,00C4H,007EH,0004H
,008BH,0056H,0008H
,00FCH
,00B0H,0004H
,00AAH
,00BBH,*0FFE5H
,00B9H,0004H,0004H
,00D3H,00C2H
,008AH,00C2H
,0024H,000FH
,002EH,00D7H
,00AAH
,00FEH,00CDH
,0075H,00F3H
);
END HexWord;

VAR
  S: Hex4;

BEGIN
  HexWord(255, S);   WriteString('255    = '); WriteString(S.Digits); WriteLn;
  HexWord(0BEEFH, S); WriteString('0BEEFH = '); WriteString(S.Digits); WriteLn
END HexDemo.
