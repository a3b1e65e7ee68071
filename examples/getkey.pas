program KeyDemo;
{ GetKey looks into the BIOS keyboard buffer (INT 16H) without waiting.
  Its body is the INLINE statement that ZARVO makes from getkey.src:
      zarvo getkey.src Y P
  writes getkey.INL beside the source; the compiler includes it below.
  GetKey is near, so after the compiler's PUSH BP / MOV BP,SP the
  parameters lie where getkey.src reads them: @Ready at [BP+4] and
  @Key at [BP+8]. }

procedure GetKey(var Key: Word; var Ready: Boolean);
begin
  {$I getkey.INL}
end;

var
  Key: Word;
  Ready: Boolean;
  Polls: LongInt;

begin
  WriteLn('Press keys; Esc ends.');
  Polls := 0;
  repeat
    GetKey(Key, Ready);
    if Ready then
      WriteLn('scan code ', Hi(Key), ', character ', Lo(Key),
              ' after ', Polls, ' polls')
    else
      Polls := Polls + 1;
  until Ready and (Lo(Key) = 27);
end.
