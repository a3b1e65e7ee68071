program HexDemo;
{ HexWord writes a word as four hexadecimal digits, taken from a table
  inside the code itself.
  Its body is the INLINE statement that ZARVO makes from hexword.src:
      zarvo hexword.src Y P
  writes hexword.INL beside the source; the compiler includes it below.
  The address of the table is written relative to the compiler's
  location counter (an item *$FFE5 and the like), so the code works
  wherever the compiler places it. HexWord is near: @S at [BP+4],
  Value at [BP+8]. }

type
  Hex4 = string[4];

procedure HexWord(Value: Word; var S: Hex4);
begin
  {$I hexword.INL}
end;

var
  S: Hex4;

begin
  HexWord(255, S);   WriteLn('255    = $', S);   { 00FF }
  HexWord($BEEF, S); WriteLn('$BEEF  = $', S);   { BEEF }
  HexWord(0, S);     WriteLn('0      = $', S);   { 0000 }
end.
